// Weighted random choice as a tree: a leaf carries one reward, an inner node picks a child by
// weight. Used by the key chests' draw-without-replacement pool and by the gun shop's level pick.
// Values owned by whoever builds them (children through shared_ptr). Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "game/table/typeRewardInfo.h"

// The half-open interval [minValue, maxValue) of one child on the weight line.
struct Section {
    float minValue = 0;
    float maxValue = 0;
};

class RandomPool {
public:
    RandomPool(std::optional<typeRewardInfo> value, std::vector<float> weights,
               std::vector<std::shared_ptr<RandomPool>> items);
    static std::shared_ptr<RandomPool> Leaf(typeRewardInfo value) {
        return std::make_shared<RandomPool>(std::move(value), std::vector<float>{},
                                            std::vector<std::shared_ptr<RandomPool>>{});
    }

    void Init();
    // Walks down by weighted choice to a leaf; null when the tree holds nothing drawable.
    std::optional<typeRewardInfo> Random();
    std::shared_ptr<RandomPool> GetWeightRandom();
    bool RemoveReward(const typeRewardInfo& info);
    bool IsDestroy() const { return !_randomValue && _randomItems.empty(); }
    void DestroyPool();

    float totalValue = 0;
    const std::optional<typeRewardInfo>& value() const { return _randomValue; }
    const std::vector<std::shared_ptr<RandomPool>>& items() const { return _randomItems; }

    // Every draw in the game comes from this generator; tests seed it to make a run repeatable.
    static std::mt19937& Generator();
    static void Seed(uint32_t seed) { Generator().seed(seed); }

private:
    std::optional<typeRewardInfo> _randomValue;
    std::vector<std::shared_ptr<RandomPool>> _randomItems;
    std::vector<float> _weights;
    std::map<int, Section> _sections;
};

bool operator==(const typeRewardInfo& a, const typeRewardInfo& b);

// One entry of a GunRewardPool: its subtree and its weight for each draw number (none = shares
// what the weighted entries leave).
struct typeRewardPoolInfo {
    std::shared_ptr<RandomPool> items;
    std::optional<std::vector<float>> weights;
};
