#include "game/login/GunAccrualLoginRewards.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/data/GunGameData.h"
#include "game/table/AccualLoginDataManager.h"

ENGINE_COMPONENT(GunAccrualLoginRewards);

void GunAccrualLoginRewards::RefreshTextShow() {
    curAccrual = GunGameData::DailyLoginDay();
    GunAccrualRewardsBase::RefreshTextShow();
}

void GunAccrualLoginRewards::InitData() {
    localDataPath = "Login{0}";
    list.clear();
    rewardDataLst.clear();
    firstFill = true;
    for (const AccrualLoginRewardData& row : AccualLoginDataManager::Instance()->GetAllItem())
        rewardDataLst.push_back(&row);

    const int days = GunGameData::DailyLoginDay();
    // The bar starts at the block of the earliest milestone already passed but not collected, so
    // a reward earned long ago is never scrolled out of reach.
    int start = -1;
    for (int v = 2; v - 2 < days; v += 2) {
        if (GetRewardState(v) == 0) {
            start = v;
            break;
        }
    }
    if (start < 0) start = days % 2 == 0 ? days : days + 1;
    // A block of ten holds the milestones minDay + 2 .. minDay + 10, so a start of 10 belongs to
    // the block from 0: rounding 10 itself down would open the bar at 12 and leave the reward for
    // day 10 unclaimable for good.
    minDay = (start > 0 ? start - 1 : 0) / 10 * 10;

    const int n = reachMaxCnt;
    const int blockRows = static_cast<int>(rewardDataLst.size());
    if (n > 0 && blockRows > 0) {
        const int count = days / 10 * 10 - minDay + 3 * n;
        for (int i = 0; i < count; ++i) {
            const AccrualLoginRewardData* row = rewardDataLst[static_cast<size_t>(i % n % blockRows)];
            list.push_back(AccrualRewardData{minDay + row->day + 10 * (i / n), row->value});
        }
    }
    RefreshData();
}
