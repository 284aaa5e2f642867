#include "game/composition/GunLevelPool.h"

#include <random>

#include "engine/core/Clock.h"

void GunLevelPool::Add(int level, float weight) {
    _levels.push_back(level);
    _weights.push_back(weight);
    _total += weight;
}

int GunLevelPool::Draw(float unit) const {
    if (_levels.empty()) return 0;
    float at = unit * _total;
    for (size_t i = 0; i < _levels.size(); ++i) {
        if (at < _weights[i]) return _levels[i];
        at -= _weights[i];
    }
    return _levels.back();  // rounding at the very top of the range
}

float GunLevelPool::DefaultRandom() {
    // Seeded from the wall clock like the game's other draws, so a stepped run draws the same.
    static std::mt19937 draws{static_cast<uint32_t>(engine::Clock::UnixMillis())};
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(draws);
}
