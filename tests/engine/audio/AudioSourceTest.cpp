#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/GameObject.h"
#include "tests/support/Harness.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;
using namespace testing_support;

namespace {

// A clip whose every left sample is its own frame index / 1e6 and right is constant, so a mixed
// block tells exactly which frames of the clip went into it.
std::shared_ptr<AudioClip> RampClip(double seconds) {
    std::vector<float> pcm(static_cast<size_t>(seconds * 44100) * 2);
    for (size_t f = 0; f < pcm.size() / 2; ++f) {
        pcm[f * 2] = static_cast<float>(f) / 1e6f;
        pcm[f * 2 + 1] = 0.25f;
    }
    return AudioClip::FromPcm("ramp", pcm, 2, 44100);
}

// A device the test pulls by hand, as an audio thread would.
class HandDevice : public engine::AudioDevice {
public:
    std::string name() const override { return "hand"; }
    void Start(AudioSystem& s) override { system = &s; }
    void Stop() override { system = nullptr; }
    int64_t HeardFrame() const override { return system->dspFrames() - lag; }
    std::vector<float> Pull(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        system->Mix(out.data(), frames);
        return out;
    }
    AudioSystem* system = nullptr;
    int64_t lag = 0;
};

class AudioSourceTest : public EngineTest {
protected:
    AudioSource* NewSource(std::shared_ptr<AudioClip> clip) {
        auto* go = engine::GameObject::Create("player");
        auto* s = go->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        return s;
    }
    HandDevice* UseHandDevice() {
        auto d = std::make_unique<HandDevice>();
        HandDevice* raw = d.get();
        AudioSystem::Instance().SetDevice(std::move(d));
        return raw;
    }
};

}  // namespace

TEST_F(AudioSourceTest, PositionFollowsTheFrameLoopExactlyAndCanBeSetAndReadBack) {
    AudioSource* s = NewSource(RampClip(4));
    s->Play();
    StepFrames(60);
    EXPECT_NEAR(s->time(), 1.0, 1.0 / 44100);
    EXPECT_DOUBLE_EQ(s->heardTime(), s->timeSamples() / 44100.0) << "the null device hears what it mixed";

    s->SetTime(2.5f);
    EXPECT_FLOAT_EQ(s->time(), 2.5f);
    StepFrames(30);
    EXPECT_NEAR(s->time(), 3.0, 1.0 / 44100);

    s->Pause();
    StepFrames(30);
    EXPECT_NEAR(s->time(), 3.0, 1.0 / 44100);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    StepFrames(30);
    EXPECT_NEAR(s->time(), 3.5, 1.0 / 44100);

    s->SetTime(99);
    EXPECT_FLOAT_EQ(s->time(), 4.0f) << "a position past the end is clamped into the clip";
    s->Stop();
    EXPECT_EQ(s->timeSamples(), 0);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, ClipEndStopsAndRewindsUnlessLooping) {
    AudioSource* once = NewSource(RampClip(0.5));
    AudioSource* looped = NewSource(RampClip(0.5));
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    StepFrames(45);  // 0.75 s
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->timeSamples(), 0);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_NEAR(looped->time(), 0.25, 1.0 / 44100);
}

TEST_F(AudioSourceTest, ScheduledStopLandsOnTheSampleOfTheDspClock) {
    HandDevice* dev = UseHandDevice();
    AudioSource* s = NewSource(RampClip(4));
    s->SetVolume(1);
    s->Play();
    dev->Pull(1000);
    const int64_t end = AudioSystem::Instance().dspFrames() + 700;
    s->SetScheduledEndTime(static_cast<double>(end) / 44100);
    const auto block = dev->Pull(1024);
    EXPECT_FALSE(s->isPlaying());
    // Frames up to the scheduled one carry the clip; from it on there is silence.
    EXPECT_NEAR(block[699 * 2 + 1], 0.25f, 1e-6);
    EXPECT_EQ(block[700 * 2 + 1], 0.f);
    EXPECT_EQ(block[1023 * 2 + 1], 0.f);

    // A stop scheduled in the past ends the source at its next block.
    s->Play();
    s->SetScheduledEndTime(0.001);
    dev->Pull(64);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, MixerSumsSourcesAtTheirVolumesAndHonoursMuteAndGlobalPause) {
    HandDevice* dev = UseHandDevice();
    AudioSource* a = NewSource(RampClip(2));
    AudioSource* b = NewSource(RampClip(2));
    a->SetVolume(0.5f);
    b->SetVolume(1.0f);
    a->Play();
    b->Play();
    dev->Pull(512);  // the first block ramps in from silence
    auto block = dev->Pull(512);
    EXPECT_NEAR(block[100 * 2 + 1], 0.25f * 1.5f, 1e-6);
    // Left channel: both sources are at clip frame 612, scaled by their volumes.
    EXPECT_NEAR(block[100 * 2], 612 / 1e6f * 1.5f, 1e-6);

    b->SetMute(true);
    dev->Pull(512);  // glides down to the new gain
    block = dev->Pull(512);
    EXPECT_NEAR(block[10 * 2 + 1], 0.125f, 1e-6);

    AudioSystem::Instance().SetPaused(true);
    const int64_t before = a->timeSamples();
    const int64_t dsp = AudioSystem::Instance().dspFrames();
    block = dev->Pull(512);
    EXPECT_EQ(block[10 * 2 + 1], 0.f);
    EXPECT_EQ(a->timeSamples(), before) << "a global pause freezes sources";
    EXPECT_EQ(AudioSystem::Instance().dspFrames(), dsp + 512) << "while the sample clock runs on";
    EXPECT_TRUE(a->isPlaying());
    AudioSystem::Instance().SetPaused(false);
    dev->Pull(512);
    EXPECT_EQ(a->timeSamples(), before + 512);
}

// A song's own gain sits under whatever volume the player set: the two multiply.
TEST_F(AudioSourceTest, GainMultipliesWithTheVolumeAndIsClamped) {
    HandDevice* dev = UseHandDevice();
    AudioSource* a = NewSource(RampClip(2));
    a->SetVolume(0.5f);
    a->SetGain(1.6f);
    a->Play();
    dev->Pull(512);
    auto block = dev->Pull(512);
    EXPECT_NEAR(block[10 * 2 + 1], 0.25f * 0.5f * 1.6f, 1e-6);
    a->SetVolume(0.25f);  // the music volume moves; the song's level under it stays
    dev->Pull(512);
    block = dev->Pull(512);
    EXPECT_NEAR(block[10 * 2 + 1], 0.25f * 0.25f * 1.6f, 1e-6);
    EXPECT_FLOAT_EQ(a->gain(), 1.6f);
    a->SetGain(-1);
    EXPECT_EQ(a->gain(), 0.f);
    a->SetGain(100);
    EXPECT_EQ(a->gain(), 4.f);
}

TEST_F(AudioSourceTest, HeardPositionTrailsByWhatTheDeviceStillHolds) {
    HandDevice* dev = UseHandDevice();
    AudioSource* s = NewSource(RampClip(4));
    s->Play();
    dev->Pull(4410 * 3);
    dev->lag = 2205;  // 50 ms queued in the device
    EXPECT_NEAR(s->heardTime(), 0.3 - 0.05, 1e-9);
    s->Pause();
    dev->Pull(4410);
    EXPECT_NEAR(s->heardTime(), 0.25, 1e-9) << "a paused source is heard where it was paused";
}

TEST_F(AudioSourceTest, DestroyedSourcesLeaveTheMixer) {
    const int before = AudioSystem::Instance().voiceCount();
    AudioSource* s = NewSource(RampClip(1));
    s->Play();
    EXPECT_EQ(AudioSystem::Instance().voiceCount(), before + 1);
    engine::Destroy(s->gameObject());
    StepFrames(2);
    EXPECT_EQ(AudioSystem::Instance().voiceCount(), before);
}
