#include "game/composition/GunLevelPool.h"

#include <random>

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
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine);
}
