// The charm skin table ("charmTable") and the gold bonus of the charms the player owns.
// A process-wide singleton created on first use; main thread only.
#pragma once
#include <vector>

#include "game/table/CharmData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"
#include "game/table/SkinData.h"

class GunCharmTable : public GunTableManager<CharmData, GunCharmTable> {
public:
    static constexpr const char* kTableName = "charmTable";

    GunCharmTable();
    const CharmData* GetCharmData(int id) const { return _charmDatas.Find(id); }
    const KeyedRows<CharmData>& GetCharmDatas() const { return _charmDatas; }

    // The locked charm at 0-based position `showCnt` among the locked ones, in file order.
    const CharmData* GetUnlockCharmData(int showCnt) const;
    float GetCurCharmCoinBuff(int id) const;  // 1.0 for an id the table lacks
    int GetUnlockCnt() const;
    float GetCurMaxCoinBuff() const;  // 0 when no charm is owned
    void GetSkinIdLst(std::vector<SkinData>& skinLst) const;

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<CharmData> _charmDatas;
};
