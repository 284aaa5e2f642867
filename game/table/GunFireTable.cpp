/*
 * Indexes fire skins by id, clearing pointers from any earlier load first.
 */
#include "game/table/GunFireTable.h"

GunFireTable::GunFireTable() {
    OnItemsLoaded();
}

void GunFireTable::OnItemsLoaded() {
    _gunFireDatas.Clear();
    for (const GunFireData& row : mItemArray) _gunFireDatas.Set(row.id, &row);
}
