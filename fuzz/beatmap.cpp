// Fuzz target for beat maps: any bytes as the JSON list a song's notes file holds, each accepted
// row turned into the entry the play uses, and the check the pack tool and the importer make. A
// malformed map may only be refused; anything else (a crash, a sanitizer report, a map the check
// passes that the game cannot read) is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/beatmap/NodeTableData.h"
#include "game/play/GunNodeTable.h"
#include "game/table/GunJsonUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = GunJsonUtils::ParseJsonList<NodeTableData>(text, "fuzz");
    if (rows) {
        for (const NodeTableData& row : *rows) (void)GunNodeTable::ToNodeData(row);
    }
    for (const BeatMapProblem& p : CheckBeatMap(text)) (void)DescribeBeatMapProblem(p);
    if (CheckBeatMap(text).empty() && !rows) __builtin_trap();  // shipped, and then refused by the game
    return 0;
}
