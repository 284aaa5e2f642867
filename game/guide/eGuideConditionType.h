// The clauses a tutorial hint's condition text may hold ("1-1-5:4" = more than five stars and the
// first star reward not yet claimed) and their comparisons. Plain enumerations; any thread.
#pragma once
#include <cstdint>

enum class eGuideConditionType : int32_t {
    eGameStar = 1,
    eGuide = 2,
    eIsGunCanComposition = 3,
    eFirstGetStarReward = 4,
};

enum class eGuideSignalType : int32_t {
    eGreater = 1,
    eEqual = 2,
    eSmaller = 3,
};
