/*
 * Reads the board's slot rules and puts the starting guns on the board. A rule is "0" for open,
 * "1" for ad-locked, or two parts joined by "_" whose second is the gun level needed, which is
 * held against the player's current highest gun.
 */
#include "game/table/GunBlankTable.h"

#include "engine/text/Culture.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/table/GunTable.h"
#include "game/table/TableUtil.h"

GunBlankTable::GunBlankTable() {
    OnItemsLoaded();
    // Must follow the indexing, because it walks the index: on an empty one it would place no gun
    // and still set the done flag.
    SeedDefaultGuns();
}

void GunBlankTable::OnItemsLoaded() {
    _blankDatas.Clear();
    for (const BlankData& row : mItemArray) _blankDatas.Set(row.index, &row);
}

// Once per install: the starting guns go onto the board; a level the gun table lacks leaves its
// slot empty.
void GunBlankTable::SeedDefaultGuns() const {
    if (GunGameData::DefaultGunSet() != 0) return;
    for (const auto& [index, row] : _blankDatas)
        GunCompositionUtil::SetGun(index, GunTable::Instance()->GetGunData(row->defaultLv));
    GunGameData::DefaultGunSet(1);
}

int GunBlankTable::GetUnlockLv(int index) const {
    const BlankData* row = _blankDatas.Find(index);
    if (!row) return 0;
    int32_t lv = 0;
    engine::text::TryParseInt(TableUtil::Element(row->type, '_', 1), lv);
    return lv;
}

// With the rule "2_10" a slot is eClose while the highest gun is level 9, or while there is none,
// and eOpen from level 10. A slot the table lacks counts as open.
eGunItemUnlockType GunBlankTable::CheckUnlockState(int index) const {
    const BlankData* row = _blankDatas.Find(index);
    if (!row || row->type == "0") return eGunItemUnlockType::eOpen;
    if (row->type == "1") return eGunItemUnlockType::eAdClose;
    if (TableUtil::Split(row->type, '_').size() != 2) return eGunItemUnlockType::eOpen;
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    if (!best || best->lv < GetUnlockLv(index)) return eGunItemUnlockType::eClose;
    return eGunItemUnlockType::eOpen;
}
