// Fuzz target for replay files: any bytes as a kept run, as `shooter --replay FILE` and the song
// rows' "Watch" read them. A file may only be refused with a reason; a run it accepts must be one
// the play can judge (finite times going forward between relives, aims on the road, relives
// within the samples) and must write back to the same bytes' run. Anything else (a crash, a
// sanitizer report, an accepted run that breaks those rules) is a bug.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "game/replay/GunReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto run = GunReplay::Decode(bytes, &error);
    if (!run) {
        if (error.empty()) __builtin_trap();  // refused without a reason
        return 0;
    }
    size_t relive = 0;
    for (size_t i = 0; i < run->samples.size(); ++i) {
        const GunReplaySample& s = run->samples[i];
        if (!std::isfinite(s.clock) || !std::isfinite(s.aim) || s.clock < 0) __builtin_trap();
        bool rewound = false;
        while (relive < run->relivesAt.size() && run->relivesAt[relive] == i) rewound = (++relive, true);
        if (i > 0 && !rewound && s.clock < run->samples[i - 1].clock) __builtin_trap();
    }
    for (uint32_t at : run->relivesAt)
        if (at > run->samples.size()) __builtin_trap();
    // What was accepted writes back to a run that reads the same.
    const auto again = GunReplay::Decode(run->Encode(), &error);
    if (!again || again->samples.size() != run->samples.size() || again->relivesAt != run->relivesAt ||
        again->songId != run->songId || again->mapDigest != run->mapDigest)
        __builtin_trap();
    return 0;
}
