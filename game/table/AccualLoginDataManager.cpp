/*
 * Indexes the milestone rows by day, with pointers into the loaded row array.
 */
#include "game/table/AccualLoginDataManager.h"

AccualLoginDataManager::AccualLoginDataManager() {
    OnItemsLoaded();
}

void AccualLoginDataManager::OnItemsLoaded() {
    _rewardDatas.Clear();
    for (const AccrualLoginRewardData& row : mItemArray) _rewardDatas.Set(row.day, &row);
}
