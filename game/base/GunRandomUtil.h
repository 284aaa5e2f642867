// Integer random numbers from a freshly seeded generator on every draw (seeded by the clock's
// millisecond stamp and a wrapping call counter). Main thread only.
#pragma once
#include <cstdint>

class GunRandomUtil {
public:
    // A number in [start, end], both ends included. Callers pass zhongzi = 0.
    static int getRandom(int start, int end, int zhongzi);
    // Whole milliseconds since 1970-01-01 00:00:00 UTC.
    static int64_t getTimeStamp();

    static inline int32_t s_count = 0;
};
