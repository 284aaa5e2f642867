// A configuration table as it is downloaded or packaged: enciphered bytes deciphered with the
// content key of the packed build settings, then read by every table of the game the way the
// boot's configuration load leaves them (in the resource manager's text cache, each table
// parsing itself on first use or reload). Bytes that do not decipher may only be refused, a bad
// cell may only end in the table's own format error; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/store/SettingsStore.h"
#include "fuzz/FuzzSupport.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/AccualLoginDataManager.h"
#include "game/table/GuideTable.h"
#include "game/table/GunBlankTable.h"
#include "game/table/GunChapterTable.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunDailyLoginDataManager.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunKeyRewardTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/GunTable.h"

namespace {
template <class Table>
void Read(const std::string& text) {
    auto* resources = GunResourceManager::Instance();
    resources
        ->loadedTexts[GunResourceManager::StoredName("Tables/" + std::string(Table::kTableName) + ".txt")] =
        text;
    try {
        Table::Instance()->Reload();  // the first use parses in the constructor; later ones here
    } catch (const TableFormatError&) {
    }
}
}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz_support::MutateBehindCipher(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_support::UsePackagedSettings();
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        return true;
    }();
    (void)ready;
    const auto text = GunResourceManager::DecipherText(std::span<const uint8_t>(data, size));
    if (!text) return 0;
    Read<GunSongTable>(*text);
    Read<GunTable>(*text);
    Read<GunFireTable>(*text);
    Read<GunCharmTable>(*text);
    Read<GunBlankTable>(*text);
    Read<GunChapterTable>(*text);
    Read<GunKeyRewardTable>(*text);
    Read<GunDailyLoginDataManager>(*text);
    Read<AccualLoginDataManager>(*text);
    Read<GuideTable>(*text);
    GunResourceManager::Instance()->loadedTexts[GunResourceManager::StoredName("Tables/Languages.txt")] =
        *text;
    GunLanguagesTable::Instance()->Initialize("Languages", "English");
    return 0;
}
