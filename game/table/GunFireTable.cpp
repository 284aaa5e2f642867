/*
 * Joins the muzzle-fire rows with the ownership state in GunGameData, read again on each call.
 * Counting, listing and finding the last owned skin share the test in IsUnlocked, while the search
 * for the next skin to win reads the state itself.
 */
#include "game/table/GunFireTable.h"

#include "game/data/GunGameData.h"

GunFireTable::GunFireTable() {
    OnItemsLoaded();
}

void GunFireTable::OnItemsLoaded() {
    _gunFireDatas.Clear();
    for (const GunFireData& row : mItemArray) _gunFireDatas.Set(row.id, &row);
}

bool GunFireTable::IsUnlocked(int id) {
    // The default id passes before its saved state is read, so it needs none.
    return id == DefaultGunFireId || GunGameData::GetGunFireState(id) == 1;
}

// Each owned row overwrites the one before, so row order decides and sizeBuff plays no part.
const GunFireData* GunFireTable::GetCurMaxGunFireData() const {
    const GunFireData* last = nullptr;
    for (const auto& [id, row] : _gunFireDatas)
        if (IsUnlocked(id)) last = row;
    return last;
}

const GunFireData* GunFireTable::GetUnlockFireData() const {
    // Asks for state 0 exactly, so a row in a state other than 0 or 1 is neither returned here nor
    // counted as owned.
    for (const auto& [id, row] : _gunFireDatas)
        if (id > DefaultGunFireId && GunGameData::GetGunFireState(id) == 0) return row;
    return nullptr;
}

int GunFireTable::GetUnlockCnt() const {
    int n = 0;
    for (const auto& [id, row] : _gunFireDatas)
        if (IsUnlocked(id)) ++n;
    return n;
}

void GunFireTable::GetSkinIdLst(std::vector<SkinData>& skinLst) const {
    for (const auto& [id, row] : _gunFireDatas) {
        SkinData skin;
        skin.SkinType = eSkinType::eGunFire;
        skin.skinId = std::to_string(id);
        skin.IsUnlock = skin.IsTemporaryUnlock = IsUnlocked(id);
        skinLst.push_back(std::move(skin));
    }
}
