// The shop's weighted choice of gun levels: each level with its weight, drawn with a number in
// [0, 1) so the draw can be fed. A plain value owned by the composition screen. Main thread only.
#pragma once
#include <functional>
#include <vector>

class GunLevelPool {
public:
    void Clear() { _levels.clear(), _weights.clear(), _total = 0; }
    void Add(int level, float weight);
    bool empty() const { return _levels.empty(); }
    // The level whose share of the total weight holds `unit` (0 ≤ unit < 1).
    int Draw(float unit) const;
    int Draw() const { return Draw(random ? random() : DefaultRandom()); }

    // Where the shop's draws come from; the default is a seeded engine of the process.
    static inline std::function<float()> random;

private:
    static float DefaultRandom();
    std::vector<int> _levels;
    std::vector<float> _weights;
    float _total = 0;
};
