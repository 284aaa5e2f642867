/*
 * Indexes charm rows by id, as pointers into mItemArray.
 */
#include "game/table/GunCharmTable.h"

GunCharmTable::GunCharmTable() {
    OnItemsLoaded();
}

void GunCharmTable::OnItemsLoaded() {
    _charmDatas.Clear();
    for (const CharmData& row : mItemArray) _charmDatas.Set(row.id, &row);
}

float GunCharmTable::GetCurCharmCoinBuff(int id) const {
    const CharmData* row = _charmDatas.Find(id);
    // As a multiplier, 1.0 leaves the gold unchanged.
    return row ? row->coinBuff : 1.0f;
}
