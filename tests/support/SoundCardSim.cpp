#include "tests/support/SoundCardSim.h"

#include <algorithm>
#include <cmath>

namespace testing_support {

SoundCardSim::SoundCardSim(SoundCardModel model, engine::DeviceClock& clock)
    : model_(std::move(model)), clock_(clock), rng_(model_.seed), rate_(kRate * (1 + model_.ppm * 1e-6)) {
    // Opened with a full queue of silence, as a device starts.
    queue_ = static_cast<double>(model_.threshold + model_.block);
    handed_ = model_.threshold + model_.block;
    playedHistory_.push_back(0);
}

void SoundCardSim::Schedule() {
    double late = std::uniform_real_distribution<double>(0, model_.callbackLateMax)(rng_);
    if (doubleNext_) late = 0.0002;
    if (nextStall_ < model_.stalls.size() && now_ >= model_.stalls[nextStall_].at) {
        late = model_.stalls[nextStall_].length;
        ++nextStall_;
    }
    due_ = now_ + late;
}

void SoundCardSim::RunUntil(double t) {
    while (now_ + kStep <= t) {
        if (due_ >= 0 && now_ >= due_) {
            due_ = -1;
            handed_ += model_.block;
            queue_ += model_.block;
            ++callbacks_;
            clock_.OnCallback(now_, handed_);
            doubleNext_ = !doubleNext_ && std::bernoulli_distribution(model_.doubledChance)(rng_);
            if (doubleNext_) Schedule();
        }
        if (due_ < 0 && queue_ <= static_cast<double>(model_.threshold)) Schedule();
        // The card plays what it has; an empty queue plays silence and the song waits.
        const double play = std::min(queue_, rate_ * kStep);
        queue_ -= play;
        played_ += play;
        now_ += kStep;
        playedHistory_.push_back(static_cast<float>(played_));
    }
}

double SoundCardSim::PlayedAt(double t) const {
    if (t <= 0) return 0;
    const double at = t / kStep;
    const auto i = static_cast<size_t>(at);
    if (i + 1 >= playedHistory_.size()) return playedHistory_.back();
    const double k = at - static_cast<double>(i);
    return playedHistory_[i] * (1 - k) + playedHistory_[i + 1] * k;
}

double SoundCardSim::HeardFrames(double t) const {
    // The card started with a queue of silence: song frames are counted from the first handed one.
    return PlayedAt(t - model_.extraLatency);
}

}  // namespace testing_support
