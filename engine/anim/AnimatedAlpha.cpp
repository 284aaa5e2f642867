/*
 * Keeps finder functions sorted by rank and asks them in turn for an object's alpha, stopping at
 * the first that answers.
 */
#include "engine/anim/AnimatedAlpha.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {
std::vector<std::pair<int, AlphaFinder>>& Finders() {
    // A function-local static is built on first call, so a registration made while libraries load
    // still finds a constructed list.
    static std::vector<std::pair<int, AlphaFinder>> finders;  // by rank
    return finders;
}
}  // namespace

bool RegisterAnimatedAlpha(int rank, AlphaFinder finder) {
    auto& list = Finders();
    auto at = std::upper_bound(list.begin(), list.end(), rank,
                               [](int r, const std::pair<int, AlphaFinder>& f) { return r < f.first; });
    list.insert(at, {rank, finder});
    return true;
}

float* FindAnimatedAlpha(GameObject& object) {
    for (const auto& [rank, find] : Finders()) {
        if (float* alpha = find(object)) return alpha;
    }
    return nullptr;
}

}  // namespace engine
