#include <cmath>
#include <random>

#include "engine/audio/DeviceClock.h"
#include "tests/support/Harness.h"
#include "tests/support/SoundCardSim.h"

using engine::DeviceClock;

namespace {

// A device that plays at exactly 44.1 kHz from a queue: whenever what it has played comes within
// one block of what it was handed, it calls back for one more block
// (sometimes two at once). Its callbacks come late by a random 0..`jitter` seconds, as a busy
// desktop delivers them, so the handed-over count moves in uneven jumps.
struct FakeDevice {
    int block = 512;
    double jitter = 0.004;
    std::mt19937 rng{7};
    int64_t consumed = 512;

    void RunUntil(DeviceClock& clock, double until) {
        std::uniform_real_distribution<double> late(0, jitter);
        std::bernoulli_distribution doubled(0.2);
        for (;;) {
            const double due = static_cast<double>(consumed - block) / 44100;
            if (due > until) break;
            consumed += block * (doubled(rng) ? 2 : 1);
            clock.OnCallback(due + late(rng), consumed);
        }
    }
};

}  // namespace

TEST(DeviceClockTest, HeardPositionMovesSmoothlyThoughCallbacksJump) {
    DeviceClock clock(44100, 1024);
    FakeDevice dev;
    const double frame = 1.0 / 60;
    double t = 0;
    for (; t < 2; t += frame) dev.RunUntil(clock, t);  // let the fit settle

    int64_t prev = clock.HeardFrame(t);
    double worstStep = 0, minError = 1e9, maxError = -1e9;
    for (int i = 0; i < 300; ++i) {
        t += frame;
        dev.RunUntil(clock, t);
        const int64_t heard = clock.HeardFrame(t);
        worstStep = std::max(worstStep, std::abs(static_cast<double>(heard - prev) - 735.0));
        // The truth: what the device has played by `t`.
        const double error = static_cast<double>(heard) - t * 44100;
        minError = std::min(minError, error);
        maxError = std::max(maxError, error);
        EXPECT_GE(heard, prev) << "the heard position never runs backwards";
        EXPECT_LE(heard, dev.consumed) << "nor ahead of what was handed to the device";
        prev = heard;
    }
    // The handed-over count jumps by 0 or 512..1024 frames per video frame; the fitted position
    // moves within ~3 ms of the 735 frames a video frame lasts and stays within ~5 ms of the truth.
    EXPECT_LT(worstStep, 130);
    EXPECT_LT(std::max(std::abs(minError), std::abs(maxError)), 220);
    EXPECT_LT(maxError - minError, 220);
}

TEST(DeviceClockTest, BeforeAnyCallbackNothingIsHeard) {
    DeviceClock clock(44100, 1024);
    EXPECT_EQ(clock.HeardFrame(5.0), 0);
    clock.OnCallback(5.0, 512);
    EXPECT_LE(clock.HeardFrame(5.0), 512);
    EXPECT_GE(clock.HeardFrame(5.0), 0);
}

// On the simulated card: the estimate stays within 2 ms of what the card plays, through doubled
// requests and stalled callbacks (each that ran the queue dry starts the line again once), except
// in the tenth of a second after each stall's return.
TEST(DeviceClockTest, FollowsThePlayedSongThroughDoublesAndStalls) {
    struct Case {
        const char* name;
        double doubled;
        std::vector<testing_support::SoundCardModel::Stall> stalls;
    };
    for (const Case& c : {Case{"steady", 0, {}}, Case{"doubled", 0.2, {}},
                          Case{"stalls", 0.02, {{5, 0.1}, {12, 0.25}, {16, 0.03}}}}) {
        SCOPED_TRACE(c.name);
        testing_support::SoundCardModel m;
        m.ppm = 80;
        m.doubledChance = c.doubled;
        m.stalls = c.stalls;
        DeviceClock clock(44100, m.threshold + m.block);
        testing_support::SoundCardSim card(m, clock);
        double worst = 0;
        for (double t = 1; t < 20; t += 1.0 / 60) {
            card.RunUntil(t);
            bool afterStall = false;
            for (const auto& s : c.stalls) afterStall |= t >= s.at && t < s.at + s.length + 0.1;
            if (afterStall) continue;
            worst =
                std::max(worst, std::fabs(static_cast<double>(clock.HeardFrame(t)) - card.HeardFrames(t)));
        }
        EXPECT_LT(worst, 88.2) << "frames";
        // A 30 ms stall leaves the queue enough to play on: no new line.
        EXPECT_EQ(clock.restarts(), c.stalls.empty() ? 0 : 2);
        if (c.doubled == 0) {
            EXPECT_NEAR(clock.callbackPeriod(), 1024.0 / 44100, 0.001);
        }
    }
}
