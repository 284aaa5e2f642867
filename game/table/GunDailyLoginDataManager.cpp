/*
 * Indexes the login days by id, with pointers into the loaded row array.
 */
#include "game/table/GunDailyLoginDataManager.h"

GunDailyLoginDataManager::GunDailyLoginDataManager() {
    OnItemsLoaded();
}

void GunDailyLoginDataManager::OnItemsLoaded() {
    _rewardDatas.Clear();
    for (const DailyLoginRewardData& row : mItemArray) _rewardDatas.Set(row.id, &row);
}
