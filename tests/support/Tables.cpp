/*
 * Fills the resource manager's table cache; PutTable builds its key with StoredName, and a second
 * text under the same name replaces the first.
 */
#include "tests/support/Tables.h"

#include <string>

#include "game/resource/GunResourceManager.h"

namespace testing_support {

int LoadShippedTables() {
    return GunResourceManager::Instance()->LoadPlainTables(SourceDir() / "assets" / "content" / "tables");
}

void PutTable(std::string_view name, std::string_view text) {
    GunResourceManager::Instance()
        ->loadedTexts[GunResourceManager::StoredName("Tables/" + std::string(name) + ".txt")] =
        std::string(text);
}

}  // namespace testing_support
