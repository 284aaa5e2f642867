/*
 * Keeps the aim as steps in time: each stored position holds until the next entry's moment. Move
 * keeps the entries in time order, which the binary search in InEffect relies on, and At, both
 * window searches and Forget start from the index it returns.
 */
#include "game/play/GunAimTrack.h"

#include <algorithm>

void GunAimTrack::Reset(double at, float x) {
    moves_.clear();
    moves_.push_back({at, x});
}

void GunAimTrack::Move(double at, float x) {
    if (moves_.empty()) {
        moves_.push_back({at, x});
        return;
    }
    at = std::max(at, moves_.back().first);
    if (moves_.back().second == x) return;
    if (moves_.back().first == at) {
        moves_.back().second = x;  // two moves at one moment: the later stands
        return;
    }
    moves_.push_back({at, x});
}

size_t GunAimTrack::InEffect(double t) const {
    auto it = std::upper_bound(moves_.begin(), moves_.end(), t,
                               [](double v, const std::pair<double, float>& m) { return v < m.first; });
    // A moment before the first move gives 0, as does an empty track, so callers that index check
    // for empty first.
    return it == moves_.begin() ? 0 : static_cast<size_t>(it - moves_.begin()) - 1;
}

float GunAimTrack::At(double t) const {
    return moves_.empty() ? 0.f : moves_[InEffect(t)].second;
}

std::optional<double> GunAimTrack::FirstWithin(double from, double to, float lo, float hi) const {
    if (moves_.empty() || to < from) return std::nullopt;
    auto inside = [&](float x) { return lo <= x && x <= hi; };
    size_t i = InEffect(from);
    if (inside(moves_[i].second)) return from;
    for (++i; i < moves_.size() && moves_[i].first <= to; ++i)
        if (inside(moves_[i].second)) return moves_[i].first;
    return std::nullopt;
}

std::optional<double> GunAimTrack::FirstOutside(double from, double to, float lo, float hi) const {
    if (moves_.empty() || to <= from) return std::nullopt;
    // The aim already in effect at `from` is not tested, only the moves after it.
    size_t i = InEffect(from);
    for (++i; i < moves_.size() && moves_[i].first <= to; ++i)
        if (moves_[i].second < lo || moves_[i].second > hi) return moves_[i].first;
    return std::nullopt;
}

void GunAimTrack::Forget(double t) {
    const size_t keep = InEffect(t);
    // With moves at 1, 2 and 4, Forget(3) drops only the first, so At(3) still answers.
    if (keep > 0) moves_.erase(moves_.begin(), moves_.begin() + static_cast<std::ptrdiff_t>(keep));
}
