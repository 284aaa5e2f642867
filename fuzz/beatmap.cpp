// Fuzz target for beat maps: any bytes as the JSON list a song's notes file holds, each accepted
// row turned into the entry the play uses. A malformed map may only be refused; anything else (a
// crash, a sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "game/play/GunNodeTable.h"
#include "game/play/NodeTableData.h"
#include "game/table/GunJsonUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto rows = GunJsonUtils::ParseJsonList<NodeTableData>(text, "fuzz")) {
        for (const NodeTableData& row : *rows) (void)GunNodeTable::ToNodeData(row);
    }
    return 0;
}
