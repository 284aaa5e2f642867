#include "engine/core/StaticState.h"

#include <vector>

namespace engine {

namespace {
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

bool OnStaticReset(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
    return true;
}

void ResetStaticState() {
    // A reset may create what another registers (a singleton's first use): run a copy.
    const auto resets = Resets();
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace engine
