/*
 * Turns the key-chest rows into rewards with their draw weights, straight from the row array
 * without an index. Both methods mark the row with id 1 as the big reward.
 */
#include "game/table/GunKeyRewardTable.h"

#include "engine/text/Culture.h"
#include "game/table/TableUtil.h"

GunKeyRewardTable::GunKeyRewardTable() = default;

std::optional<typeRewardInfo> GunKeyRewardTable::GetBigRewardInfo() const {
    for (const KeyRewardData& row : mItemArray)
        if (row.id == 1) return typeRewardInfo{row.type, row.value, true};
    return std::nullopt;
}

std::vector<GunKeyRewardTable::RewardEntry> GunKeyRewardTable::GetRewardInfos(bool isSpecial) const {
    std::vector<RewardEntry> entries;
    for (const KeyRewardData& row : mItemArray) {
        RewardEntry entry{typeRewardInfo{row.type, row.value, row.id == 1}, std::nullopt};
        // The flag only chooses the weight column; the rewards are the same either way.
        const std::string& cell = isSpecial ? row.rate_0 : row.rate;
        // An empty cell leaves the weights unset, which a caller can tell from a list of zeros. A
        // cell "5,0,2" gives the weights 5, 0 and 2.
        if (!cell.empty()) {
            std::vector<float> weights;
            for (const std::string& part : TableUtil::Split(cell, ',')) {
                float w = 0;
                engine::text::TryParseFloat(part, w);
                weights.push_back(w);
            }
            entry.weights = std::move(weights);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
