// Where the gun aimed over a play, on the song's time: every move at the song moment it happened
// (the input's own time, not the frame that handled it). Judgement asks it where the aim was at a
// block's moment and when it first came over a block or left it, so a play judges the same at any
// frame rate, and a log of these moves is all a replay needs to judge again. Owned by the play;
// main thread only.
#pragma once
#include <optional>
#include <utility>
#include <vector>

class GunAimTrack {
public:
    GunAimTrack() { moves_.reserve(4096); }

    // Starts afresh: the aim at `x` from song moment `at` on.
    void Reset(double at, float x);
    // The aim moved to `x` at song moment `at`; a move given as earlier than the last one counts
    // from the last one (time on the track never runs back).
    void Move(double at, float x);
    // Where the aim was at `t` (the last move at or before it).
    float At(double t) const;
    // The first moment in [from, to] the aim lies within [lo, hi] (`from` itself when it already
    // did), or nothing.
    std::optional<double> FirstWithin(double from, double to, float lo, float hi) const;
    // The first moment in (from, to] the aim lies outside [lo, hi], or nothing.
    std::optional<double> FirstOutside(double from, double to, float lo, float hi) const;
    // Forgets moves before `t`, keeping the one in effect then.
    void Forget(double t);

    // Every move kept, oldest first: (song moment, aim).
    const std::vector<std::pair<double, float>>& moves() const { return moves_; }
    double lastMoment() const { return moves_.empty() ? 0 : moves_.back().first; }

private:
    size_t InEffect(double t) const;  // index of the move in effect at t
    std::vector<std::pair<double, float>> moves_;
};
