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

TEST_F(AudioSourceTest, HeardPositionIsWhereTheSourceWasWhenTheHeardFrameWasMixed) {
    HandDevice* dev = UseHandDevice();
    AudioSource* s = NewSource(RampClip(4));
    s->Play();
    dev->Pull(4410 * 3);
    dev->lag = 2205;  // 50 ms queued in the device
    EXPECT_NEAR(s->heardTime(), 0.3 - 0.05, 1e-9);
    s->Pause();
    EXPECT_NEAR(s->heardTime(), 0.25, 1e-9) << "what was mixed before the pause is still to be heard";
    dev->Pull(1000);
    EXPECT_NEAR(s->heardTime(), 0.25 + 1000 / 44100.0, 1e-9) << "the tail plays out";
    dev->Pull(4410);
    EXPECT_NEAR(s->heardTime(), 0.3, 1e-9) << "then the listener hears it stand still";
    s->UnPause();
    dev->Pull(1000);
    EXPECT_NEAR(s->heardTime(), 0.3, 1e-9) << "the resumed song is not heard before it comes out";
    dev->Pull(2205);
    EXPECT_NEAR(s->heardTime(), 0.3 + 1000 / 44100.0, 1e-9);
    // A seek is heard once the block after it comes out.
    s->SetTime(2);
    EXPECT_NEAR(s->heardTime(), 0.3 + 1000 / 44100.0, 1e-9);
    dev->Pull(4410);
    EXPECT_NEAR(s->heardTime(), 2 + 2205 / 44100.0, 1e-9);
}

// A pause that keeps the player's place: what the device still held when it came is heard, and
// the song goes on from there, so nothing the listener heard is skipped and the heard position
// never jumps when the song comes back.
TEST_F(AudioSourceTest, PauseWhereHeardGoesOnFromWhatTheListenerLastHeard) {
    HandDevice* dev = UseHandDevice();
    AudioSource* s = NewSource(RampClip(4));
    s->Play();
    dev->Pull(4410 * 3);
    dev->lag = 2205;
    s->PauseWhereHeard();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->timeSamples(), 4410 * 3 - 2205);
    dev->Pull(4410);
    s->UnPause();
    const auto block = dev->Pull(4410);
    EXPECT_NEAR(block[10 * 2], (4410 * 3 - 2205 + 10) / 1e6f, 1e-7) << "it goes on where it was heard";
    EXPECT_NEAR(s->heardTime(), (4410 * 3 - 2205 + 4410 - 2205) / 44100.0, 1e-9);
}

namespace {

// A clip silent on the left and 0.5 on the right: where it starts in a block shows on its own.
std::shared_ptr<AudioClip> MarkClip() {
    std::vector<float> pcm(4410 * 2);
    for (size_t f = 0; f < pcm.size() / 2; ++f) pcm[f * 2 + 1] = 0.5f;
    return AudioClip::FromPcm("mark", pcm, 2, 44100);
}

// The first frame of `blocks` (pulled one after another) whose right channel carries more than
// the ramp's 0.25, and the ramp's frame there.
struct Onset {
    int64_t frame = -1;
    int64_t rampFrame = -1;
};
Onset FindOnset(const std::vector<std::vector<float>>& blocks) {
    int64_t at = 0;
    for (const auto& b : blocks) {
        for (size_t f = 0; f < b.size() / 2; ++f, ++at)
            if (b[f * 2 + 1] > 0.5f) return {at, std::lround(b[f * 2] * 1e6)};
    }
    return {};
}

}  // namespace

// A start tied to the song lands on the song's own frame in the mixed stream whatever the block
// size, full level from its first sample; it waits while the song is paused; Stop cancels it;
// one that comes after its moment was mixed starts at once and is counted late.
TEST_F(AudioSourceTest, PlayAtStartsOnTheAnchorsFrameWhateverTheBlock) {
    for (int block : {256, 441, 1024, 4096}) {
        SCOPED_TRACE(block);
        HandDevice* dev = UseHandDevice();
        AudioSource* song = NewSource(RampClip(4));
        AudioSource* shot = NewSource(MarkClip());
        song->Play();
        dev->Pull(block);
        const int64_t moment = 20000 + block / 3;
        shot->PlayAt(*song, moment);
        EXPECT_TRUE(shot->isScheduled());
        EXPECT_TRUE(shot->isPlaying()) << "a waiting start keeps its player busy";
        std::vector<std::vector<float>> out;
        for (int i = 0; i < 40000 / block + 2; ++i) out.push_back(dev->Pull(block));
        const Onset o = FindOnset(out);
        EXPECT_EQ(o.rampFrame, moment);
        EXPECT_FALSE(shot->isScheduled());
        // Full level at once: no fade over the block it started in.
        const auto& first = out[static_cast<size_t>(o.frame / block)];
        EXPECT_NEAR(first[static_cast<size_t>(o.frame % block) * 2 + 1], 0.75f, 1e-6);
        engine::DestroyImmediate(song->gameObject());
        engine::DestroyImmediate(shot->gameObject());
    }

    HandDevice* dev = UseHandDevice();
    AudioSource* song = NewSource(RampClip(4));
    AudioSource* shot = NewSource(MarkClip());
    song->Play();
    dev->Pull(1000);
    shot->PlayAt(*song, 3000);
    song->Pause();
    std::vector<std::vector<float>> out;
    for (int i = 0; i < 8; ++i) out.push_back(dev->Pull(1000));
    EXPECT_EQ(FindOnset(out).frame, -1) << "the song is paused: its moment has not come";
    song->UnPause();
    out.clear();
    for (int i = 0; i < 4; ++i) out.push_back(dev->Pull(1000));
    EXPECT_EQ(FindOnset(out).rampFrame, 3000);

    shot->PlayAt(*song, 9000);
    dev->Pull(1000);
    shot->Stop();
    out.clear();
    for (int i = 0; i < 8; ++i) out.push_back(dev->Pull(1000));
    EXPECT_EQ(FindOnset(out).frame, -1) << "cancelled before its moment";

    const int64_t late = AudioSystem::Instance().lateStarts();
    shot->PlayAt(*song, song->timeSamples() - 500);
    out = {dev->Pull(1000)};
    EXPECT_EQ(FindOnset(out).frame, 0) << "a moment already mixed: at once";
    EXPECT_EQ(AudioSystem::Instance().lateStarts(), late + 1);

    shot->PlayAt(*song, song->timeSamples() + 5000);
    engine::DestroyImmediate(song->gameObject());
    dev->Pull(1000);
    EXPECT_FALSE(shot->isPlaying()) << "its song is gone, so is its moment";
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
