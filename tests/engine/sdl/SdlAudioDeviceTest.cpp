#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// SDL's dummy driver runs a real audio thread that consumes sound in real time and plays it
// nowhere, so the device is exercised on any machine.
class SdlAudioDeviceTest : public EngineTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EngineTest::SetUp();
    }
    void TearDown() override {
        engine::AudioSystem::Instance().SetDevice(nullptr);
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(SdlAudioDeviceTest, AudioThreadMixesSourcesAndTheHeardPositionFollows) {
    std::string error;
    auto device = engine::SdlAudioDevice::Open(&error);
    ASSERT_TRUE(device) << error;
    EXPECT_GT(device->bufferFrames(), 0);
    engine::AudioSystem& system = engine::AudioSystem::Instance();
    system.SetDevice(std::move(device));

    std::vector<float> pcm(44100 * 2 * 4, 0.1f);
    auto* source = engine::GameObject::Create("player")->AddComponent<engine::AudioSource>();
    source->SetClip(engine::AudioClip::FromPcm("flat", pcm, 2, 44100));
    source->Play();

    // Wall time passes (the audio thread works in real time); the frame loop plays no part.
    double lastHeard = 0;
    bool moved = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(moved && source->time() > 0.3f) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double heard = source->heardTime();
        EXPECT_GE(heard + 1e-9, lastHeard);
        EXPECT_LE(heard, source->time() + 1e-9) << "the listener never hears ahead of the mix";
        moved |= heard > 0;
        lastHeard = heard;
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(system.dspFrames(), 0);

    // Putting the null device back stops the audio thread's pulls at once.
    system.SetDevice(nullptr);
    const int64_t position = source->timeSamples();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source->timeSamples(), position);
}

TEST_F(SdlAudioDeviceTest, WithoutAnAudioOutputTheGamePlaysOnSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(engine::SdlAudioDevice::Install());
    EXPECT_TRUE(log_.Contains("no audio device"));
    EXPECT_EQ(engine::AudioSystem::Instance().device().name(), "null");
    auto* source = engine::GameObject::Create("player")->AddComponent<engine::AudioSource>();
    source->SetClip(engine::AudioClip::FromPcm("flat", std::vector<float>(44100 * 2, 0.1f), 2, 44100));
    source->Play();
    StepFrames(30);
    EXPECT_NEAR(source->time(), 0.5, 1e-4);
}

// How the device runs is logged: its buffer when it starts, and once the callbacks have shown it,
// their pace, the output latency and the rate the device really plays at (SDL's dummy driver
// sleeps whole milliseconds, so it runs a few per cent fast, and the clock follows that).
TEST_F(SdlAudioDeviceTest, HowTheDeviceRunsIsLoggedOnceTheCallbacksShowIt) {
    ASSERT_TRUE(engine::SdlAudioDevice::Install());
    auto* device = dynamic_cast<engine::SdlAudioDevice*>(&engine::AudioSystem::Instance().device());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(log_.Contains(std::to_string(device->bufferFrames()) + " frames per buffer")) << "logged at start";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log_.Contains("callbacks every") && std::chrono::steady_clock::now() < deadline) {
        device->HeardFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(log_.Contains("callbacks every")) << "the measured pace is logged";
    EXPECT_TRUE(log_.Contains("frames a second"));
    // One buffer playing and one queued, less how late the thread wakes.
    EXPECT_GT(device->latencyFrames(), device->bufferFrames() * 3 / 2);
    EXPECT_LE(device->latencyFrames(), 2 * device->bufferFrames());
    EXPECT_NEAR(device->clock().rate(), 44100, 44100 * 0.08);
}
