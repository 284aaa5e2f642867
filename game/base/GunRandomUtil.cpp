/*
 * Uses a throwaway generator per draw; the call counter is the only state kept, and a static reset
 * zeroes it.
 */
#include "game/base/GunRandomUtil.h"

#include <random>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/StaticState.h"
#include "engine/text/Culture.h"

int GunRandomUtil::getRandom(int start, int end, int zhongzi) {
    s_count = s_count + 1 >= 99999 ? 0 : s_count + 1;
    std::string stamp = std::to_string(getTimeStamp());
    int32_t tail = 0;
    // Without its first five digits a 13-digit stamp fits an int32: 1700000123456 leaves
    // "00123456", so tail is 123456.
    if (stamp.size() > 5) engine::text::TryParseInt(stamp.substr(5), tail);
    // The counter separates draws made within the same millisecond; unsigned sums wrap instead of
    // overflowing.
    uint32_t seed =
        static_cast<uint32_t>(zhongzi) + static_cast<uint32_t>(tail) + static_cast<uint32_t>(s_count);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(start, end);
    return pick(rng);
}

int64_t GunRandomUtil::getTimeStamp() {
    return engine::Clock::UnixMillis();
}

namespace {
[[maybe_unused]] const bool kCountReset = engine::OnStaticReset([] { GunRandomUtil::s_count = 0; });
}  // namespace
