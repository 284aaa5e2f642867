// The play clock against the song the listener hears, on a model of SDL's audio thread
// (tests/support/SdlAudioModel) pulling the engine's own mixer: GunMusicSync fed the music
// player's heard position each frame, as a play feeds it. Devices straight and resampled by SDL,
// small and large buffers, ideal and PulseAudio-like wake-ups, crystals 4 % fast and slow; a
// pause held and resumed as the pause screen does it.
#include "game/play/GunMusicSync.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "tests/support/Harness.h"
#include "tests/support/SdlAudioModel.h"

using testing_support::ModelledOutput;
using testing_support::SdlAudioModelConfig;

namespace {

constexpr double kFrame = 1.0 / 60;

SdlAudioModelConfig Device(int rate, bool sdl, int samples, bool pulse, double drift) {
    SdlAudioModelConfig c;
    c.deviceRate = rate;
    c.sdlResamples = sdl;
    c.samples = samples;
    c.pulseLike = pulse;
    c.drift = drift;
    return c;
}

struct Figures {
    double p99 = 0;          // |clock - heard| from 5 s on, outside the pause
    double biggestStep = 0;  // the largest advance of one frame, from 5 s on
    bool backwards = false;
    int jumps = 0;  // frames the play counts as visible jumps, from 5 s on
    double heardAtPause = -1, heardAtResume = -1;
};

class MusicSyncTest : public testing_support::EngineTest {
protected:
    // Plays `seconds` of a silent song at 60 frames a second; when `pause` is set the play pauses
    // at its first second and resumes at its second, as the pause screen and the lead-in do.
    Figures Play(const SdlAudioModelConfig& c, double seconds,
                 std::optional<std::pair<double, double>> pause = {}) {
        ModelledOutput output(c);
        std::vector<float> silence(static_cast<size_t>((seconds + 2) * 44100) * 2, 0.f);
        auto* song = engine::GameObject::Create("song")->AddComponent<engine::AudioSource>();
        song->SetClip(engine::AudioClip::FromPcm("song", silence, 2, 44100));
        output.Track(song);
        song->Play();
        GunMusicSync sync;
        double clock = 0;
        bool paused = false;
        int jumpsAt5 = -1;
        Figures f;
        std::vector<double> gaps;
        for (double t = kFrame; t < seconds; t += kFrame) {
            output.RunUntil(t);
            if (pause && !paused && f.heardAtPause < 0 && t >= pause->first) {
                song->PauseWhereHeard();
                f.heardAtPause = song->heardTime();
                paused = true;
            }
            if (pause && paused && t >= pause->second) {
                song->UnPause();
                sync.Reset();
                paused = false;
                f.heardAtResume = song->heardTime();
            }
            if (paused) continue;  // the play's clock stands while it is paused
            const double next = sync.Advance(clock, static_cast<float>(kFrame), song->heardTime());
            f.backwards |= next < clock;
            // Steady play: the callbacks have shown how the device runs while the game started.
            if (t >= 5) f.biggestStep = std::max(f.biggestStep, next - clock);
            if (t >= 5 && jumpsAt5 < 0) jumpsAt5 = sync.jumps();
            clock = next;
            // Right after a resume the device still plays out what it held: the song comes back
            // one output path later, and the clock waits for it.
            const bool settling = pause && t >= pause->first && t < pause->second + 0.2;
            if (t >= 5 && !settling) gaps.push_back(std::fabs(clock - output.HeardSongSeconds(t)));
        }
        f.jumps = sync.jumps() - jumpsAt5;
        std::sort(gaps.begin(), gaps.end());
        f.p99 = gaps[static_cast<size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
        engine::DestroyImmediate(song->gameObject());
        return f;
    }
};

}  // namespace

// Whatever the device, the clock stays within 2 ms of what is heard (99 % of frames), never goes
// back and never jumps: no frame moves it by more than a frame and the steering's share.
TEST_F(MusicSyncTest, TheClockFollowsTheHeardSongOnEveryKindOfDevice) {
    for (const SdlAudioModelConfig& c :
         {Device(44100, false, 512, false, 0.04), Device(44100, false, 256, true, -0.04),
          Device(48000, true, 1024, true, 0.04), Device(48000, true, 4096, true, -0.04),
          Device(48000, false, 2048, true, 0.04)}) {
        SCOPED_TRACE(c.Name());
        const Figures f = Play(c, 25);
        EXPECT_LE(f.p99, 0.002);
        EXPECT_FALSE(f.backwards);
        EXPECT_LE(f.biggestStep, kFrame * 1.1);
        EXPECT_EQ(f.jumps, 0);
    }
}

// A paused play resumes where the song was heard when it paused: the song goes on from there, and
// the clock takes it up without a jump.
TEST_F(MusicSyncTest, APausedPlayResumesWhereTheSongWasHeardWithoutAJump) {
    for (const SdlAudioModelConfig& c :
         {Device(44100, false, 512, false, 0), Device(48000, true, 2048, true, 0.02)}) {
        SCOPED_TRACE(c.Name());
        const Figures f = Play(c, 20, std::make_pair(8.0, 10.0));
        EXPECT_NEAR(f.heardAtResume, f.heardAtPause, 0.001) << "nothing skipped over the pause";
        EXPECT_LE(f.p99, 0.002);
        EXPECT_FALSE(f.backwards);
        EXPECT_LE(f.biggestStep, kFrame * 1.1);
        EXPECT_EQ(f.jumps, 0);
    }
}

// Without music (the null device's silence, or no song) the clock is the frame time.
TEST(MusicSyncFrameTime, WithoutMusicTheClockAdvancesByFrameTime) {
    GunMusicSync sync;
    double clock = 0;
    for (int i = 0; i < 120; ++i) clock = sync.Advance(clock, 1.f / 60, -1);
    EXPECT_NEAR(clock, 2.0, 1e-5);
    EXPECT_EQ(sync.hitches(), 0);
}
