// The play clock against the song the listener hears, on the simulated sound card of the sync
// test (tests/support/SoundCardSim): three minutes with the crystal ±100 ppm off, callbacks a
// little late and now and then doubled, one frame of 250 ms, a callback stalled 100 ms and one
// stalled 250 ms, and an output latency 30 ms longer than the device says, taken back by the
// player's audio offset. Printed beside its references: the same card without the offset, and
// the clock advanced by frame time alone. Goals: p99 <= 2 ms and worst <= 5 ms outside the second
// after each hitch or stall, never a step back, settled within 0.5 s of a stall with at most 3
// visible jumps.
#include <cstdio>

#include "tests/support/SyncFigures.h"

using testing_support::RunSync;
using testing_support::SyncFigures;
using testing_support::SyncScenario;

namespace {

SyncScenario Card(const char* name, double ppm) {
    SyncScenario s;
    s.name = name;
    s.card.ppm = ppm;
    s.card.doubledChance = 0.02;
    s.card.extraLatency = 0.030;
    s.card.stalls = {{40, 0.100}, {130, 0.250}};
    s.offset = 0.030;
    s.hitches = {90};
    return s;
}

void Row(const SyncScenario& s) {
    const SyncFigures f = RunSync(s);
    std::printf("%-30s p99 %7.3f ms  worst %7.3f ms  near events %7.3f ms  back %.3f ms", s.name.c_str(),
                f.p99 * 1000, f.worst * 1000, f.worstNearEvent * 1000, f.backwards * 1000);
    for (size_t i = 0; i < f.settle.size(); ++i)
        std::printf("  stall %zu: settled %.3f s, %d jumps", i + 1, f.settle[i], f.jumps[i]);
    std::printf("\n");
}

}  // namespace

int main() {
    for (double ppm : {100.0, -100.0, 0.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "steered, %+.0f ppm", ppm);
        Row(Card(name, ppm));
    }
    SyncScenario noOffset = Card("reference: no audio offset", 0);
    noOffset.offset = 0;
    Row(noOffset);
    SyncScenario frameTime = Card("reference: frame time alone", 0);
    frameTime.steer = false;
    Row(frameTime);
    return 0;
}
