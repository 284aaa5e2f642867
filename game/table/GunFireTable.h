// The muzzle-fire skin table ("gunfireTable") and which of its skins the player owns (7001 is
// always owned). A process-wide singleton created on first use; main thread only.
#pragma once
#include <vector>

#include "game/table/GunFireData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"
#include "game/table/SkinData.h"

class GunFireTable : public GunTableManager<GunFireData, GunFireTable> {
public:
    static constexpr const char* kTableName = "gunfireTable";
    static constexpr int DefaultGunFireId = 7001;

    GunFireTable();
    const GunFireData* GetGunFireData(int id) const { return _gunFireDatas.Find(id); }
    const KeyedRows<GunFireData>& GetGunFireDatas() const { return _gunFireDatas; }

    const GunFireData* GetCurMaxGunFireData() const;  // the last owned row in file order
    const GunFireData* GetUnlockFireData() const;     // the first row above 7001 not yet owned
    int GetUnlockCnt() const;
    void GetSkinIdLst(std::vector<SkinData>& skinLst) const;

    static bool IsUnlocked(int id);

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<GunFireData> _gunFireDatas;
};
