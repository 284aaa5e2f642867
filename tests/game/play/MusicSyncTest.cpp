// The play clock against the song the player hears, on a simulated sound card (tests/support:
// callbacks with timing jitter and the odd double, a crystal off by ±100 ppm, the device's own
// heard-position estimate engine::DeviceClock as the real device uses it, 60 Hz frames with
// jitter, one 250 ms frame that the frame loop caps, a callback stalled 100 ms and one stalled
// 250 ms, and an output latency 30 ms longer than the device says, which the player's audio
// offset takes back). Three minutes of song each.
#include "game/play/GunMusicSync.h"

#include <iostream>

#include <gtest/gtest.h>

#include "tests/support/SyncFigures.h"

using testing_support::RunSync;
using testing_support::SyncFigures;
using testing_support::SyncScenario;

namespace {

SyncScenario RealMachine(double ppm) {
    return testing_support::RealMachine("skew " + std::to_string(static_cast<int>(ppm)) + " ppm", ppm);
}

void Print(const SyncScenario& s, const SyncFigures& f) {
    std::cout << s.name << ": p99 " << f.p99 * 1000 << " ms, worst " << f.worst * 1000
              << " ms, worst within a second of a hitch or stall " << f.worstNearEvent * 1000 << " ms";
    for (size_t i = 0; i < f.settle.size(); ++i)
        std::cout << "; stall " << i + 1 << " settles in " << f.settle[i] << " s with " << f.jumps[i]
                  << " jumps";
    std::cout << "\n";
}

class RealMachineSync : public testing::TestWithParam<double> {};

TEST_P(RealMachineSync, StaysWithinTwoMillisecondsOfTheHeardSongAndSettlesAfterStalls) {
    const SyncScenario s = RealMachine(GetParam());
    const SyncFigures f = RunSync(s);
    Print(s, f);
    EXPECT_LE(f.p99, 0.002);
    EXPECT_LE(f.worst, 0.005);
    EXPECT_EQ(f.backwards, 0) << "the clock never steps back";
    ASSERT_EQ(f.settle.size(), 2u);
    for (size_t i = 0; i < f.settle.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(f.settle[i], 0.5);
        EXPECT_LE(f.jumps[i], 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Skews, RealMachineSync, testing::Values(100.0, -100.0, 0.0), [](const auto& info) {
    return info.param > 0 ? "Fast" : info.param < 0 ? "Slow" : "Exact";
});

// Without the offset the unreported 30 ms stay a constant error; without steering the clock
// starts a latency early and never makes up the 150 ms the capped frame lost.
TEST(MusicSync, TheOffsetAndTheSteeringAreWhatKeepsTheClockOnTheSong) {
    SyncScenario noOffset = RealMachine(0);
    noOffset.name = "no audio offset";
    noOffset.offset = 0;
    const SyncFigures a = RunSync(noOffset);
    Print(noOffset, a);
    EXPECT_NEAR(a.p99, 0.030, 0.003);

    SyncScenario frameTime = RealMachine(0);
    frameTime.name = "frame time alone";
    frameTime.steer = false;
    const SyncFigures b = RunSync(frameTime);
    Print(frameTime, b);
    EXPECT_GT(b.worst, 0.05);
}

TEST(MusicSync, NeverRunsBackwardsAndFollowsFrameTimeWithoutMusic) {
    GunMusicSync steer;
    struct Case {
        float clock, dt;
        double heard;
        float atLeast, atMost;
    };
    for (Case c : {Case{10, 0.016f, -1, 10.016f, 10.016f},       // no music: frame time
                   Case{10, 0.016f, 9.0, 10, 10},                // the music is far behind: wait for it
                   Case{10, 0.016f, 11.0, 11, 11},               // far ahead: jump to it
                   Case{10, 0.016f, 10.017, 10.016f, 10.0170f},  // nearly in step: a small nudge
                   Case{10, 0, 12.0, 10, 10}}) {                 // paused: nothing moves
        const double next = steer.Advance(c.clock, c.dt, c.heard);
        EXPECT_GE(next, c.atLeast - 1e-6) << c.heard;
        EXPECT_LE(next, c.atMost + 1e-6) << c.heard;
        EXPECT_GE(next, c.clock);
    }
}

}  // namespace
