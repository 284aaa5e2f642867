// The heard position on a model of SDL's audio thread (tests/support/SdlAudioModel): straight or
// through SDL's resampling stream, at buffer sizes from 256 to 4096 frames, with ideal or
// PulseAudio-like wake-ups, a crystal 4 % fast or slow, and stalls that run the queue dry. The
// clock is told only what SDL tells the game (the buffer and the hardware's rate).
#include <algorithm>
#include <cmath>

#include "engine/audio/DeviceClock.h"
#include "tests/support/Harness.h"
#include "tests/support/SdlAudioModel.h"

using engine::DeviceClock;
using testing_support::SdlAudioModel;
using testing_support::SdlAudioModelConfig;

namespace {

struct Figures {
    double p99 = 0, worst = 0;
    bool backwards = false, ahead = false;
};

// Sixty looks a second from `from` to `to`, skipping the tenth of a second after each stall.
Figures Follow(const SdlAudioModelConfig& c, DeviceClock& clock, SdlAudioModel& model, double from,
               double to) {
    std::vector<double> gaps;
    int64_t last = 0;
    Figures f;
    for (double t = 0; t < to; t += 1.0 / 60) {
        model.RunUntil(t);
        const int64_t heard = clock.HeardFrame(t);
        f.backwards |= heard < last;
        f.ahead |= heard > model.mixed();
        last = heard;
        bool afterStall = false;
        for (const auto& s : c.stalls) afterStall |= t >= s.at && t < s.at + s.length + 0.1;
        if (t < from || afterStall) continue;
        gaps.push_back(std::fabs(static_cast<double>(heard) - model.HeardFrames(t)) / SdlAudioModel::kRate);
    }
    std::sort(gaps.begin(), gaps.end());
    f.p99 = gaps[static_cast<size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
    f.worst = gaps.back();
    return f;
}

SdlAudioModelConfig Device(int rate, bool sdlResamples, int samples, bool pulseLike, double drift) {
    SdlAudioModelConfig c;
    c.deviceRate = rate;
    c.sdlResamples = sdlResamples;
    c.samples = samples;
    c.pulseLike = pulseLike;
    c.drift = drift;
    return c;
}

}  // namespace

// Once the callbacks have shown how the device runs (a few seconds: the game boots meanwhile),
// the estimate stays within 2 ms of what the listener hears, follows the crystal's true rate,
// never steps back and never runs ahead of what was mixed; it tells SDL's resampling from a
// device (or a sound server) that takes the mixer's rate as it is.
TEST(DeviceClockTest, FollowsWhatTheListenerHearsOnEveryKindOfDevice) {
    for (const SdlAudioModelConfig& c :
         {Device(44100, false, 512, false, 0), Device(44100, false, 256, true, -0.04),
          Device(48000, true, 1024, true, 0), Device(48000, true, 256, true, 0.04),
          Device(48000, true, 4096, false, 0.04), Device(48000, false, 2048, true, -0.04)}) {
        SCOPED_TRACE(c.Name());
        DeviceClock clock(SdlAudioModel::ShapeOf(c));
        SdlAudioModel model(c, [](float*, int) {}, clock);
        const Figures f = Follow(c, clock, model, 5, 40);
        EXPECT_LE(f.p99, 0.002);
        EXPECT_LE(f.worst, 0.006);
        EXPECT_FALSE(f.backwards);
        EXPECT_FALSE(f.ahead);
        EXPECT_EQ(clock.resampled(), c.sdlResamples && c.deviceRate != SdlAudioModel::kRate);
        EXPECT_NEAR(clock.rate(), SdlAudioModel::kRate * (1 + c.drift), SdlAudioModel::kRate * 0.001);
    }
}

// An audio thread held past what the queue holds lets the song stand in silence: a new line
// starts where it went on, and the estimate is back within 2 ms a tenth of a second later.
TEST(DeviceClockTest, AStalledThreadStartsANewLineWhereTheSongWentOn) {
    for (SdlAudioModelConfig c : {Device(44100, false, 512, false, 0.01), Device(48000, true, 1024, true, -0.02)}) {
        SCOPED_TRACE(c.Name());
        c.stalls = {{8, 0.1}, {15, 0.25}};
        DeviceClock clock(SdlAudioModel::ShapeOf(c));
        SdlAudioModel model(c, [](float*, int) {}, clock);
        const Figures f = Follow(c, clock, model, 5, 25);
        EXPECT_LE(f.p99, 0.002);
        EXPECT_LE(f.worst, 0.005);
        EXPECT_FALSE(f.backwards);
        EXPECT_GE(clock.restarts(), 2);
        EXPECT_GE(model.underruns(), 2);
    }
}

TEST(DeviceClockTest, BeforeAnyCallbackNothingIsHeard) {
    DeviceClock clock(engine::DeviceShape{});
    EXPECT_EQ(clock.HeardFrame(5.0), 0);
    clock.OnCallback(5.0, 512);
    EXPECT_LE(clock.HeardFrame(5.0), 512);
    EXPECT_GE(clock.HeardFrame(5.0), 0);
}
