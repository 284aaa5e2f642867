// The play clock against the song the listener hears, on the simulated sound card of the sync
// test (tests/support/SoundCardSim): three minutes with the crystal ±100 ppm off, callbacks a
// little late and now and then doubled, one frame of 250 ms, a callback stalled 100 ms and one
// stalled 250 ms, and an output latency 30 ms longer than the device says, taken back by the
// player's audio offset. Printed beside its reference, the clock advanced by frame time alone
// (each p99 also as a ratio to the reference's), and the steered clock without the offset.
// Goals: p99 <= 2 ms and worst <= 5 ms outside the second after each hitch or stall, never a
// step back, settled within 0.5 s of a stall with at most 3 visible jumps.
#include <cstdio>

#include "tests/support/SyncFigures.h"

using testing_support::RealMachine;
using testing_support::RunSync;
using testing_support::SyncFigures;
using testing_support::SyncScenario;

namespace {

// One scenario's row; its p99 is also given as a share of `reference`'s (0 for the references).
SyncFigures Row(const SyncScenario& s, const SyncFigures* reference = nullptr) {
    const SyncFigures f = RunSync(s);
    std::printf("%-30s p99 %7.3f ms  worst %7.3f ms  near events %7.3f ms  back %.3f ms", s.name.c_str(),
                f.p99 * 1000, f.worst * 1000, f.worstNearEvent * 1000, f.backwards * 1000);
    if (reference && reference->p99 > 0) std::printf("  (p99 %.3fx the reference)", f.p99 / reference->p99);
    for (size_t i = 0; i < f.settle.size(); ++i)
        std::printf("  stall %zu: settled %.3f s, %d jumps", i + 1, f.settle[i], f.jumps[i]);
    std::printf("\n");
    return f;
}

}  // namespace

int main() {
    SyncScenario frameTime = RealMachine("reference: frame time alone", 0);
    frameTime.steer = false;
    const SyncFigures reference = Row(frameTime);
    SyncScenario noOffset = RealMachine("steered, no audio offset", 0);
    noOffset.offset = 0;
    Row(noOffset, &reference);
    for (double ppm : {100.0, -100.0, 0.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "steered, %+.0f ppm", ppm);
        Row(RealMachine(name, ppm), &reference);
    }
    return 0;
}
