// A beat map as it is downloaded or packaged: enciphered bytes deciphered with the content key of
// the packed build settings, read as the JSON list of rows and each row turned into the entry the
// play uses, as the beat-map loader does. A damaged map may only be refused; anything else (a
// crash, a sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzSupport.h"
#include "game/beatmap/NodeTableData.h"
#include "game/play/GunNodeTable.h"
#include "game/table/GunJsonUtils.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz_support::MutateBehindCipher(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::UsePackagedSettings();
    const auto text = GunResourceManager::DecipherText(std::span<const uint8_t>(data, size));
    if (!text) return 0;
    if (auto rows = GunJsonUtils::ParseJsonList<NodeTableData>(*text, "Notes/fuzz.json")) {
        for (const NodeTableData& row : *rows) (void)GunNodeTable::ToNodeData(row);
    }
    return 0;
}
