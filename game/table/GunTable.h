// The gun level table ("gunTable"): prices, bonuses and skins of each level of the merge board.
// A process-wide singleton created on first use; main thread only.
#pragma once
#include <vector>

#include "game/table/GunData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"
#include "game/table/SkinData.h"

class GunTable : public GunTableManager<GunData, GunTable> {
public:
    static constexpr const char* kTableName = "gunTable";

    GunTable();
    const GunData* GetGunData(int lv) const { return _gunDatas.Find(lv); }
    const KeyedRows<GunData>& GetGunDatas() const { return _gunDatas; }
    // Appends one gun skin per row; a row is unlocked when its level is at most `lv`.
    void GetSkinIdLst(int lv, std::vector<SkinData>& skinLst) const;

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<GunData> _gunDatas;
};
