// The cumulative login bar of the login rewards screen: one block of milestones per ten claimed
// days, repeated from the table, starting at the first block still holding an unclaimed one.
// A component inside UIDailyLoginLayer, owned by its GameObject. Main thread only.
#pragma once
#include <vector>

#include "game/login/GunAccrualRewardsBase.h"
#include "game/table/AccrualLoginRewardData.h"

class GunAccrualLoginRewards : public GunAccrualRewardsBase {
public:
    void RefreshTextShow() override;
    void InitData() override;

    std::vector<const AccrualLoginRewardData*> rewardDataLst;
    int minDay = 0;
};
