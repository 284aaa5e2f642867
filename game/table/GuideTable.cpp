/*
 * Indexes the hint steps by Id, with pointers into the loaded row array.
 */
#include "game/table/GuideTable.h"

GuideTable::GuideTable() {
    OnItemsLoaded();
}

void GuideTable::OnItemsLoaded() {
    _guideDatas.Clear();
    for (const GuideData& row : mItemArray) _guideDatas.Set(row.Id, &row);
}
