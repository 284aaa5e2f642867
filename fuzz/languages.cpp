// The language table from arbitrary bytes: the grid reader, the column choice with its
// fallbacks, Arabic shaping of every cell and formatting with Arabic placeholders. The table's
// text comes from content files that can be damaged or hand-edited, so none of it may crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/ArabicShaping.h"
#include "game/language/GunLanguagesTable.h"
#include "game/language/LanguageGrid.h"
#include "game/resource/GunResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::SetConsole(false);  // thousands of broken tables each say so
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    // The first byte picks the language, the rest is the table text.
    static const char* const kLanguages[] = {"English", "Arabic", "French", "", "Klingon"};
    const char* lang = kLanguages[data[0] % 5];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (const auto grid = LanguageGrid::Parse(text)) {
        for (int r = 0; r < grid->rows() && r < 8; ++r)
            for (int c = 0; c < grid->columns() && c < 8; ++c)
                if (const std::string* cell = grid->Cell(c, r)) (void)engine::text::ShapeArabic(*cell);
    }

    auto* resources = GunResourceManager::Instance();
    resources->loadedTexts[GunResourceManager::StoredName("Tables/Languages.txt")] = std::string(text);
    auto* table = GunLanguagesTable::Instance();
    table->Initialize("Languages", lang);
    int n = 0;
    for (const auto& [key, value] : table->GetAllItem()) {
        (void)table->Name(key, 42, "x");
        if (++n == 16) break;
    }
    (void)table->GetLanguageStr();
    return 0;
}
