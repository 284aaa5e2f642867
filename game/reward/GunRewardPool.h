// Draws rewards without replacement, each entry's weight depending on how many draws were made
// (a chest's big reward can be held back for the first draws and then become likely). One per
// key-chest opening, owned by the chest layer. Main thread only.
#pragma once
#include <optional>
#include <vector>

#include "game/reward/RandomPool.h"

class GunRewardPool {
public:
    explicit GunRewardPool(std::vector<typeRewardPoolInfo> infos);

    // One draw; null once every entry has been drawn.
    std::optional<typeRewardInfo> GetReward();
    void RefreshWeight();
    std::optional<typeRewardInfo> GetRewardForPool();

    int getRewardCnt() const { return _getRewardCnt; }
    size_t remaining() const { return _rewardInfoKeys.size(); }
    // The weight entry `index` (in table order among those left) gets on the next draw.
    float weightOf(size_t index) const { return _rewardInfos[index].second; }

private:
    // Insertion order matters (draws scan it back to front), so the "map" is a vector of pairs.
    std::vector<std::pair<typeRewardPoolInfo, float>> _rewardInfos;
    std::vector<typeRewardPoolInfo> _rewardInfoKeys;
    int _getRewardCnt = 0;
};
