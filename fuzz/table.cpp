// Fuzz target for the table readers: any bytes as a typed table (every cell conversion), as the
// raw grid of the language table and as a JSON record list. A bad cell may only end in the
// parser's own format error; anything else (a crash, a sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "game/table/GuideData.h"
#include "game/table/GunJsonUtils.h"
#include "game/table/SongData.h"
#include "game/table/TableParser.h"

namespace {
template <class T>
void Typed(std::string_view text) {
    try {
        if (auto rows = TableParser::ParseText<T>(text, "fuzz")) {
            for (const T& row : *rows) (void)row.Key();
        }
    } catch (const TableFormatError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Typed<SongData>(text);
    Typed<GuideData>(text);
    if (auto grid = TableParser::ParseGrid(text)) {
        for (int r = 0; r < grid->Rows(); ++r)
            for (int c = 0; c < grid->Columns(); ++c) (void)grid->At(c, r);
    }
    (void)GunJsonUtils::ParseJsonList<SongData>(text, "fuzz");
    return 0;
}
