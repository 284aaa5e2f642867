// Keeps the play clock in step with the song the player hears. Each frame the clock moves as far
// as the heard song did since the last frame (a sound card a few per cent fast or slow, a song
// standing still in the silence of a stall or just after a resume), and is nudged a little toward
// the heard position, never backwards; it is set outright only after a gap too large to close
// smoothly. Without music it advances by frame time. A value owned by the session; main thread
// only.
#pragma once

class GunMusicSync {
public:
    // Gaps below this close by small nudges; above it the clock jumps forward to the music, or
    // waits for it when it is the music that is behind.
    float hitchThreshold = 0.05f;
    // The share of the gap closed per frame.
    float gain = 0.1f;
    // The largest nudge of one frame, as a share of the frame's step (keeps motion smooth).
    float maxRate = 0.05f;

    // The clock after a frame of `dt` seconds, given the heard song position (negative when the
    // music is not playing, in which case the clock just advances).
    double Advance(double clock, float dt, double heard);
    // The song was paused or moved: the next heard position says nothing of its pace, and the
    // clock does not run past it.
    void Reset() { lastHeard_ = -1; }

    int hitches() const { return hitches_; }
    // Frames that moved the clock more than kVisibleJump past their own time, and the most by
    // which one did (seconds): what a player would see as the blocks jumping.
    static constexpr double kVisibleJump = 0.004;
    int jumps() const { return jumps_; }
    double largestJump() const { return largestJump_; }

private:
    double Step(double clock, float dt, double heard);
    int jumps_ = 0;
    double largestJump_ = 0;
    double lastHeard_ = -1;
    int hitches_ = 0;
};
