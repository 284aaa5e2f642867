// Three minutes of song on the simulated sound card with the game's own play clock steering
// toward the heard position (engine::DeviceClock + GunMusicSync, as a play runs them), at 60
// frames a second with jitter: how far the clock is from what the listener hears. Shared by the
// sync test (which holds it to the goals) and the sync bench (which prints the figures).
#pragma once
#include <string>
#include <vector>

#include "tests/support/SoundCardSim.h"

namespace testing_support {

struct SyncScenario {
    std::string name;
    SoundCardModel card;
    double offset = 0;            // the player's audio offset, seconds, taken off the heard position
    bool steer = true;            // false: the clock advances by frame time alone
    std::vector<double> hitches;  // moments of a 250 ms frame (the frame loop caps it to 100 ms)
    double length = 180;
};

struct SyncFigures {
    double p99 = 0, worst = 0;  // gap outside the second after each hitch or stall, seconds
    double worstNearEvent = 0;  // gap within those seconds
    double backwards = 0;       // the largest step back of the clock (0: never)
    // Per stall: seconds from the callback's return until the gap stays under 2 ms (for the
    // rest of the second after it), and how many visible jumps the clock made from the stall's
    // start until then (a run of frames whose step is off its frame time by more than 1 ms
    // counts once).
    std::vector<double> settle;
    std::vector<int> jumps;
};

SyncFigures RunSync(const SyncScenario& scenario);

// A card as a real machine's: `ppm` of skew, the odd doubled callback, 30 ms of output latency
// the device does not report (taken back by the player's offset), callbacks stalled 100 ms at
// 40 s and 250 ms at 130 s, and one long frame at 90 s.
SyncScenario RealMachine(std::string name, double ppm);

}  // namespace testing_support
