// The charm skin table ("charmTable"); which charms the player owns, and their gold bonus, is
// GunUnlockState's.
// A process-wide singleton created on first use; main thread only.
#pragma once
#include "game/table/CharmData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GunCharmTable : public GunTableManager<CharmData, GunCharmTable> {
public:
    static constexpr const char* kTableName = "charmTable";

    GunCharmTable();
    const CharmData* GetCharmData(int id) const { return _charmDatas.Find(id); }
    const KeyedRows<CharmData>& GetCharmDatas() const { return _charmDatas; }

    float GetCurCharmCoinBuff(int id) const;  // 1.0 for an id the table lacks

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<CharmData> _charmDatas;
};
