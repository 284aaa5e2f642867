// Keeps the play clock in step with the song the player hears. The clock still advances by frame
// time; each frame it is nudged a little toward the heard position (never backwards), and set
// outright only after a hitch too large to absorb. A value owned by the session; main thread only.
#pragma once

class GunMusicSync {
public:
    // Gaps below this are absorbed by small per-frame nudges; above it the clock jumps forward to
    // the music, or waits for it when it is the music that fell behind.
    float hitchThreshold = 0.005f;
    // The share of the gap corrected per frame while steering.
    float gain = 0.1f;
    // The largest nudge of one frame, as a share of the frame time (keeps motion smooth).
    float maxRate = 0.05f;

    // The clock after a frame of `dt` seconds, given the heard song position (negative when the
    // music is not playing, in which case the clock just advances).
    double Advance(double clock, float dt, double heard);

    int hitches() const { return hitches_; }

private:
    int hitches_ = 0;
};
