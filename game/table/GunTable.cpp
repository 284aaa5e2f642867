/*
 * Indexes the gun level rows by lv and lists them as skin entries. The index points into
 * mItemArray, so OnItemsLoaded must rebuild it whenever that array is reloaded.
 */
#include "game/table/GunTable.h"

GunTable::GunTable() {
    OnItemsLoaded();
}

void GunTable::OnItemsLoaded() {
    _gunDatas.Clear();
    for (const GunData& row : mItemArray) _gunDatas.Set(row.lv, &row);
}

void GunTable::GetSkinIdLst(int lv, std::vector<SkinData>& skinLst) const {
    for (const auto& [key, row] : _gunDatas) {
        SkinData skin;
        skin.SkinType = eSkinType::eGun;
        skin.skinId = row->skinId;
        skin.color = row->color;
        skin.lv = row->lv;
        skin.IsUnlock = skin.IsTemporaryUnlock = row->lv <= lv;
        skinLst.push_back(std::move(skin));
    }
}
