/*
 * Keeps the entries still to be drawn and gives each a weight for the coming draw. GetReward draws
 * with the current weights, removes the result from its entry, drops the entry once it is empty
 * and then calls RefreshWeight for the next draw.
 */
#include "game/reward/GunRewardPool.h"

#include "game/base/GunGameLog.h"

GunRewardPool::GunRewardPool(std::vector<typeRewardPoolInfo> infos) {
    for (auto& info : infos) {
        if (!info.items || info.items->IsDestroy()) continue;
        // The copy comes before the move, which empties info. Both copies share one items pointer,
        // so a removal through _rewardInfoKeys also shrinks what _rewardInfos draws from.
        _rewardInfos.emplace_back(info, 0.0f);
        _rewardInfoKeys.push_back(std::move(info));
    }
    RefreshWeight();
}

void GunRewardPool::RefreshWeight() {
    float remainder = 1;
    std::vector<size_t> unweighted;
    for (size_t i = 0; i < _rewardInfos.size(); ++i) {
        const auto& weights = _rewardInfos[i].first.weights;
        // A weight list shorter than the number of draws would read past its end; such an entry
        // is treated like one without a list for the draws it does not cover.
        if (weights && static_cast<size_t>(_getRewardCnt) < weights->size()) {
            const float w = (*weights)[static_cast<size_t>(_getRewardCnt)];
            _rewardInfos[i].second = w;
            remainder -= w;
        } else {
            unweighted.push_back(i);
        }
    }
    if (unweighted.empty()) return;
    // Unlisted entries split what the listed weights leave of 1: one weight of 0.4 and two
    // unlisted entries give (1 - 0.4) / 2 = 0.3 each. Listed weights reaching 1 leave them 0.
    const float share = remainder > 0 ? remainder / static_cast<float>(unweighted.size()) : 0.0f;
    for (size_t i : unweighted) _rewardInfos[i].second = share;
}

std::optional<typeRewardInfo> GunRewardPool::GetRewardForPool() {
    std::vector<float> weights;
    std::vector<std::shared_ptr<RandomPool>> items;
    for (const auto& [info, weight] : _rewardInfos) {
        items.push_back(info.items);
        weights.push_back(weight);
    }
    RandomPool pool(std::nullopt, std::move(weights), std::move(items));
    return pool.Random();
}

std::optional<typeRewardInfo> GunRewardPool::GetReward() {
    if (_rewardInfos.empty()) return std::nullopt;
    // The weights for this draw are already set, so the first draw uses weights[0]; the new count
    // picks the column for the next.
    _getRewardCnt += 1;
    std::optional<typeRewardInfo> drawn = GetRewardForPool();
    if (!drawn) return std::nullopt;
    for (size_t i = _rewardInfoKeys.size(); i-- > 0;) {
        if (!_rewardInfoKeys[i].items->RemoveReward(*drawn)) continue;
        if (_rewardInfoKeys[i].items->IsDestroy()) {
            // The two vectors run in parallel, so both lose the same index.
            _rewardInfoKeys.erase(_rewardInfoKeys.begin() + static_cast<std::ptrdiff_t>(i));
            _rewardInfos.erase(_rewardInfos.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    RefreshWeight();
    return drawn;
}
