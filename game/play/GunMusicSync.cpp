#include "game/play/GunMusicSync.h"

#include <algorithm>

double GunMusicSync::Advance(double clock, float dt, double heard) {
    const double next = clock + dt;
    if (heard < 0 || dt <= 0) return next;
    const double gap = heard - next;
    if (gap > hitchThreshold) {
        // The frame loop fell behind (a long frame, a capped delta): catch up at once.
        ++hitches_;
        return heard;
    }
    if (gap < -hitchThreshold) {
        // The music stalled: wait for it rather than run ahead of what is heard.
        ++hitches_;
        return clock;
    }
    const double limit = maxRate * dt;
    const double nudge = std::clamp(gap * gain, -limit, limit);
    // Never backwards: a nudge can slow the clock but not reverse it.
    return std::max(clock, next + nudge);
}
