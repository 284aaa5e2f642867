// A sound card simulated in wall time, for the figures of the play clock against the heard song:
// it drains its queue at its own crystal's rate, asks for another block whenever the queue is down
// to its threshold (a little late each time, sometimes twice at once, or held for a stall), plays
// silence when a callback comes too late for the queue, and the listener hears what it plays some
// latency later. It hands its callbacks to a real engine::DeviceClock, as the SDL device does. Used
// by the sync test and bench; single-threaded.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/audio/DeviceClock.h"

namespace testing_support {

struct SoundCardModel {
    double ppm = 0;                  // the crystal's error
    int block = 1024;                // frames a callback hands over
    int64_t threshold = 2048;        // queued frames at which the card asks for more
    double callbackLateMax = 0.001;  // each callback comes up to this late, seconds
    double doubledChance = 0;        // chance that a callback is followed at once by another
    // Seconds from the card playing a frame to the listener hearing it, beyond its own queue:
    // latency the device does not report.
    double extraLatency = 0;
    struct Stall {
        double at, length;  // the first callback due at or after `at` comes `length` late
    };
    std::vector<Stall> stalls;
    uint32_t seed = 5;
};

class SoundCardSim {
public:
    static constexpr int kRate = 44100;
    static constexpr double kStep = 0.0001;  // the simulation's time step, seconds

    SoundCardSim(SoundCardModel model, engine::DeviceClock& clock);

    // Plays on until wall time `t`, calling back as the card would.
    void RunUntil(double t);
    // What the card plays from, counted as the device clock counts (frames handed over in all).
    int64_t handed() const { return handed_; }
    // Frames the listener has heard by wall time `t` (at most the time run to).
    double HeardFrames(double t) const;
    // The queue between mixing and playing that a device fitted to these callbacks should assume:
    // the threshold plus the block just handed over.
    int64_t assumedLatency() const { return model_.threshold + model_.block; }
    int callbacks() const { return callbacks_; }

private:
    double PlayedAt(double t) const;
    void Schedule();

    SoundCardModel model_;
    engine::DeviceClock& clock_;
    std::mt19937 rng_;
    double rate_;
    double now_ = 0;
    double queue_ = 0;
    double played_ = 0;
    int64_t handed_ = 0;
    double due_ = -1;  // when the pending callback comes, or none
    size_t nextStall_ = 0;
    bool doubleNext_ = false;
    int callbacks_ = 0;
    std::vector<float> playedHistory_;  // frames played at each step, for the listener's delay
};

}  // namespace testing_support
