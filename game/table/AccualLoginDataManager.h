// The cumulative-login milestone table ("AccualLoginRewardTable"), one block of milestones per ten
// claimed days. A process-wide singleton created on first use; main thread only.
#pragma once
#include "game/table/AccrualLoginRewardData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class AccualLoginDataManager : public GunTableManager<AccrualLoginRewardData, AccualLoginDataManager> {
public:
    static constexpr const char* kTableName = "AccualLoginRewardTable";

    AccualLoginDataManager();
    const AccrualLoginRewardData* GetRewardData(int day) const { return _rewardDatas.Find(day); }

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<AccrualLoginRewardData> _rewardDatas;
};
