#include "game/play/GunMusicSync.h"

#include <algorithm>

double GunMusicSync::Advance(double clock, float dt, double heard) {
    const double next = Step(clock, dt, heard);
    // What the eye sees as a jump: a frame that moved the blocks well past its own time.
    const double extra = next - clock - dt;
    if (extra > kVisibleJump) {
        ++jumps_;
        largestJump_ = std::max(largestJump_, extra);
    }
    return next;
}

double GunMusicSync::Step(double clock, float dt, double heard) {
    if (dt <= 0) return clock;
    if (heard < 0) {
        lastHeard_ = -1;
        return clock + dt;
    }
    // How far the song went as heard since the last frame. A position that went back, or much
    // further than a frame's worth, was a seek or a resume: then only as far as the song is.
    double step = std::clamp(heard - clock, 0.0, static_cast<double>(dt));
    if (lastHeard_ >= 0) {
        const double moved = heard - lastHeard_;
        if (moved >= 0 && moved <= 2.0 * dt + 0.05) step = moved;
    }
    lastHeard_ = heard;
    const double next = clock + step;
    const double gap = heard - next;
    if (gap > hitchThreshold) {
        // The frame loop fell far behind the music (a long frame, a capped delta): catch up.
        ++hitches_;
        return heard;
    }
    if (gap < -hitchThreshold) {
        // The music is far behind: wait for it rather than run ahead of what is heard.
        ++hitches_;
        return clock;
    }
    const double limit = maxRate * std::max(step, static_cast<double>(dt));
    const double nudge = std::clamp(gap * gain, -limit, limit);
    // Never backwards: a nudge can slow the clock but not reverse it.
    return std::max(clock, next + nudge);
}
