#include "game/reward/RandomPool.h"

#include "engine/core/Clock.h"

bool operator==(const typeRewardInfo& a, const typeRewardInfo& b) {
    return a.type == b.type && a.value == b.value && a.isBigReward == b.isBigReward;
}

std::mt19937& RandomPool::Generator() {
    static std::mt19937 gen(static_cast<uint32_t>(engine::Clock::UnixMillis()));
    return gen;
}

RandomPool::RandomPool(std::optional<typeRewardInfo> value, std::vector<float> weights,
                       std::vector<std::shared_ptr<RandomPool>> items)
    : _randomValue(std::move(value)), _randomItems(std::move(items)), _weights(std::move(weights)) {
    Init();
}

void RandomPool::Init() {
    _sections.clear();
    totalValue = 0;
    for (size_t i = 0; i < _randomItems.size() && i < _weights.size(); ++i) {
        // A negative weight would open a hole in the line that the draw could never land in
        // while still shrinking the total; it counts as zero.
        const float w = _weights[i] > 0 ? _weights[i] : 0;
        _sections[static_cast<int>(i)] = Section{totalValue, totalValue + w};
        totalValue += w;
    }
}

std::shared_ptr<RandomPool> RandomPool::GetWeightRandom() {
    if (_randomItems.empty()) return nullptr;
    if (totalValue <= 0) {
        // Every remaining weight is zero: rather than fail the draw, each child is equally likely.
        std::uniform_int_distribution<size_t> pick(0, _randomItems.size() - 1);
        return _randomItems[pick(Generator())];
    }
    std::uniform_real_distribution<float> dist(0.0f, totalValue);
    const float r = dist(Generator());
    for (const auto& [index, section] : _sections) {
        if (section.maxValue > r && static_cast<size_t>(index) < _randomItems.size())
            return _randomItems[index];
    }
    return _randomItems.back();  // r rounded up to the total
}

std::optional<typeRewardInfo> RandomPool::Random() {
    RandomPool* node = this;
    while (node && !node->_randomItems.empty()) node = node->GetWeightRandom().get();
    if (!node) return std::nullopt;
    return node->_randomValue;
}

bool RandomPool::RemoveReward(const typeRewardInfo& info) {
    if (_randomItems.empty()) {
        if (!_randomValue || !(*_randomValue == info)) return false;
        DestroyPool();
        return true;
    }
    for (size_t i = _randomItems.size(); i-- > 0;) {
        if (!_randomItems[i]->RemoveReward(info)) continue;
        _randomItems.erase(_randomItems.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < _weights.size()) _weights.erase(_weights.begin() + static_cast<std::ptrdiff_t>(i));
        if (_randomItems.empty()) {
            DestroyPool();
        } else {
            // The weight line is laid again: left as it was, the next child along would inherit
            // the removed child's stretch and the last one would have none.
            Init();
        }
        return true;
    }
    return false;
}

void RandomPool::DestroyPool() {
    _randomValue.reset();
    _randomItems.clear();
    _weights.clear();
    _sections.clear();
    totalValue = 0;
}
