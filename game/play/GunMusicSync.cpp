#include "game/play/GunMusicSync.h"

#include <algorithm>

float GunMusicSync::Advance(float clock, float dt, double heard) {
    const float next = clock + dt;
    if (heard < 0 || dt <= 0) return next;
    const float gap = static_cast<float>(heard) - next;
    if (gap > hitchThreshold) {
        // The frame loop fell behind (a long frame, a capped delta): catch up at once.
        ++hitches_;
        return static_cast<float>(heard);
    }
    if (gap < -hitchThreshold) {
        // The music stalled: wait for it rather than run ahead of what is heard.
        ++hitches_;
        return clock;
    }
    const float limit = maxRate * dt;
    const float nudge = std::clamp(gap * gain, -limit, limit);
    // Never backwards: a nudge can slow the clock but not reverse it.
    return std::max(clock, next + nudge);
}
