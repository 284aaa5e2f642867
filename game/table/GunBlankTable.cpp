/*
 * Indexes the slot rows by pointers into mItemArray, so the index must be rebuilt whenever that
 * array changes.
 */
#include "game/table/GunBlankTable.h"

#include "engine/text/Culture.h"
#include "game/table/TableUtil.h"

GunBlankTable::GunBlankTable() {
    OnItemsLoaded();
}

void GunBlankTable::OnItemsLoaded() {
    _blankDatas.Clear();
    for (const BlankData& row : mItemArray) _blankDatas.Set(row.index, &row);
}

int GunBlankTable::GetUnlockLv(int index) const {
    const BlankData* row = _blankDatas.Find(index);
    if (!row) return 0;
    int32_t lv = 0;
    // A rule such as "x_5" yields 5.
    engine::text::TryParseInt(TableUtil::Element(row->type, '_', 1), lv);
    return lv;
}
