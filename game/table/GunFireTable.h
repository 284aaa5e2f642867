// The muzzle-fire skin table ("gunfireTable"); which of its skins the player owns (7001 always) is
// GunUnlockState's. A process-wide singleton created on first use; main thread only.
#pragma once
#include "game/table/GunFireData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GunFireTable : public GunTableManager<GunFireData, GunFireTable> {
public:
    static constexpr const char* kTableName = "gunfireTable";
    static constexpr int DefaultGunFireId = 7001;

    GunFireTable();
    const GunFireData* GetGunFireData(int id) const { return _gunFireDatas.Find(id); }
    const KeyedRows<GunFireData>& GetGunFireDatas() const { return _gunFireDatas; }

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<GunFireData> _gunFireDatas;
};
