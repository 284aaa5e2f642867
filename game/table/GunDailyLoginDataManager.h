// The 7-day login reward table ("DailyLoginRewardTable").
// A process-wide singleton created on first use; main thread only.
#pragma once
#include "game/table/DailyLoginRewardData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GunDailyLoginDataManager : public GunTableManager<DailyLoginRewardData, GunDailyLoginDataManager> {
public:
    static constexpr const char* kTableName = "DailyLoginRewardTable";

    GunDailyLoginDataManager();
    const DailyLoginRewardData* GetRewardData(int id) const { return _rewardDatas.Find(id); }

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<DailyLoginRewardData> _rewardDatas;
};
