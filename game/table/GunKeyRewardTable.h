// The key-chest reward table ("keyReward"): row 1 is the big reward, every row carries a weight
// list for normal draws and one for the first opening ever. A process-wide singleton created on
// first use; main thread only.
#pragma once
#include <optional>
#include <vector>

#include "game/table/GunTableManager.h"
#include "game/table/KeyRewardData.h"
#include "game/table/typeRewardInfo.h"

class GunKeyRewardTable : public GunTableManager<KeyRewardData, GunKeyRewardTable> {
public:
    static constexpr const char* kTableName = "keyReward";

    // One row as a draw-pool entry: its reward and its weight per draw number (none when the
    // weight cell is empty). The chest wraps each into a reward pool leaf.
    struct RewardEntry {
        typeRewardInfo info;
        std::optional<std::vector<float>> weights;
    };

    GunKeyRewardTable();
    std::optional<typeRewardInfo> GetBigRewardInfo() const;
    std::vector<RewardEntry> GetRewardInfos(bool isSpecial) const;
};
