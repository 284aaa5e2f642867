// The play clock against the song the player hears, on a simulated sound card: 1024-frame
// callbacks with timing jitter, a crystal off by ±100 ppm, the device's own heard-position
// estimate (engine::DeviceClock, as the real device uses), 60 Hz frames with jitter, and one
// 250 ms frame that the frame loop caps. Three minutes of song each.
#include "game/play/GunMusicSync.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/DeviceClock.h"

namespace {

constexpr int kRate = 44100;
constexpr int kCallback = 1024;
constexpr int64_t kBuffered = 2048;  // frames queued in the card ahead of the one playing

struct Figures {
    double p99 = 0, worst = 0, worstNearHitch = 0;
};

// Runs one song. The card drains at kRate × (1 + ppm); callbacks fire when it has room for
// another block, late by up to a millisecond. The song starts at wall time 1 s.
Figures Simulate(double ppm, bool sync, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> callbackLate(0, 0.001), frameJitter(-0.0005, 0.0005);
    const double rate = kRate * (1 + ppm * 1e-6);
    engine::DeviceClock clock(kRate, kBuffered + kCallback);
    int64_t handed = 0;
    int64_t k = 0;
    auto callbackTime = [&](int64_t i) { return (static_cast<double>(i * kCallback) - kBuffered) / rate; };
    auto runCallbacks = [&](double until) {
        for (; callbackTime(k) <= until; ++k) {
            handed += kCallback;
            clock.OnCallback(callbackTime(k) + callbackLate(rng), handed);
        }
    };
    // What the listener really hears at wall time t: the card has played rate × t frames.
    auto trueFrame = [&](double t) { return rate * t; };

    const double start = 1.0, length = 180.0, hitchAt = 90.0;
    runCallbacks(start);
    // The voice starts at the next frame the mixer fills.
    const int64_t songStart = handed;
    GunMusicSync steer;
    float playClock = 0;
    double wall = start;
    std::vector<double> gaps;
    double worstNearHitch = 0;
    while (playClock < length) {
        double frame = 1.0 / 60 + frameJitter(rng);
        bool hitch = false;
        if (wall - start < hitchAt && wall - start + frame >= hitchAt) {
            frame = 0.25;
            hitch = true;
        }
        wall += frame;
        runCallbacks(wall);
        const float dt = static_cast<float>(std::min(frame, 0.1));  // the frame loop caps long frames
        const double heard = static_cast<double>(clock.HeardFrame(wall) - songStart) / kRate;
        playClock = sync ? steer.Advance(playClock, dt, std::max(0.0, heard)) : playClock + dt;
        const double truth = std::max(0.0, (trueFrame(wall) - static_cast<double>(songStart)) / kRate);
        const double gap = std::fabs(playClock - truth);
        const double sinceHitch = wall - start - hitchAt;
        if (sinceHitch >= 0 && sinceHitch < 1.0) {
            worstNearHitch = std::max(worstNearHitch, gap);
            continue;
        }
        if (hitch) continue;
        gaps.push_back(gap);
    }
    std::sort(gaps.begin(), gaps.end());
    Figures f;
    f.p99 = gaps[static_cast<size_t>(static_cast<double>(gaps.size()) * 0.99)];
    f.worst = gaps.back();
    f.worstNearHitch = worstNearHitch;
    return f;
}

TEST(MusicSync, StaysWithinTwoMillisecondsOfTheHeardSongAcrossSkewAndAHitch) {
    for (double ppm : {100.0, -100.0, 0.0}) {
        SCOPED_TRACE(ppm);
        const Figures steered = Simulate(ppm, true, 5);
        const Figures plain = Simulate(ppm, false, 5);
        std::cout << "skew " << ppm << " ppm: steered p99 " << steered.p99 * 1000 << " ms, worst "
                  << steered.worst * 1000 << " ms, worst in the second after the hitch "
                  << steered.worstNearHitch * 1000 << " ms; frame time alone: p99 " << plain.p99 * 1000
                  << " ms, worst " << plain.worst * 1000 << " ms\n";
        EXPECT_LE(steered.p99, 0.002);
        EXPECT_LE(steered.worst, 0.005);
        // Advancing by frame time alone starts a latency early and never recovers the 150 ms the
        // capped long frame lost: tens of milliseconds off for the rest of the song.
        EXPECT_GT(plain.worst, 0.05);
    }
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
        const float next = steer.Advance(c.clock, c.dt, c.heard);
        EXPECT_GE(next, c.atLeast - 1e-6f) << c.heard;
        EXPECT_LE(next, c.atMost + 1e-6f) << c.heard;
        EXPECT_GE(next, c.clock);
    }
}

}  // namespace
