#include "engine/audio/DeviceClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

void DeviceClock::OnCallback(double now, int64_t consumedTotal) {
    std::lock_guard g(mutex_);
    const int64_t frames = consumedTotal - consumed_;
    if (any_ && frames > 0) block_ = block_ ? std::min(block_, frames) : frames;
    const double gap = now - lastCallback_;
    const double period = static_cast<double>(block_) / rate_;
    // A request is placed by what was queued when it came: a callback that takes more than the
    // usual block (two at once) says nothing more about when the queue ran down.
    const Point point{now, static_cast<double>(consumed_ + block_)};
    if (!any_) {
        count_ = 0;
        next_ = 0;
    } else if (gap > static_cast<double>(latency_ + block_) / rate_) {
        // Longer than the queue lasts: it ran dry and played silence meanwhile. The song goes on
        // from here, on a new line; this refill and the catch-up behind it are no requests.
        count_ = 0;
        next_ = 0;
        ++restarts_;
    } else if (gap >= period * 0.5) {
        points_[next_] = point;
        next_ = (next_ + 1) % kWindow;
        count_ = std::min(count_ + 1, kWindow);
        periodSum_ += gap;
        ++periods_;
    }
    any_ = true;
    consumed_ = consumedTotal;
    lastCallback_ = now;
}

int64_t DeviceClock::HeardFrame(double now) const {
    std::lock_guard g(mutex_);
    if (!any_) return 0;
    double fitted = 0;
    if (count_ == 0) {
        // Just after a restart the queue holds what a refill leaves in it.
        fitted =
            static_cast<double>(consumed_) + rate_ * (now - lastCallback_) - static_cast<double>(latency_);
    } else {
        // The slope is the device's true rate, by least squares once there are enough points (a
        // device drifting more than 2 % from nominal is not believed: so few points cannot tell
        // drift from a burst of late callbacks). The line goes through the least late callback.
        double mt = 0, mf = 0;
        for (size_t i = 0; i < count_; ++i) {
            mt += points_[i].t;
            mf += points_[i].frames;
        }
        mt /= static_cast<double>(count_);
        mf /= static_cast<double>(count_);
        double stt = 0, stf = 0;
        for (size_t i = 0; i < count_; ++i) {
            stt += (points_[i].t - mt) * (points_[i].t - mt);
            stf += (points_[i].t - mt) * (points_[i].frames - mf);
        }
        double slope = stt > 0 && count_ >= 8 ? stf / stt : rate_;
        slope = std::clamp(slope, rate_ * 0.98, rate_ * 1.02);
        double lead = -1e300;
        for (size_t i = 0; i < count_; ++i)
            lead = std::max(lead, points_[i].frames - slope * (points_[i].t - mt));
        fitted = lead + slope * (now - mt) - static_cast<double>(latency_);
    }
    int64_t heard = static_cast<int64_t>(std::floor(fitted));
    heard = std::min(heard, consumed_);
    heard = std::max(heard, lastAnswer_);
    lastAnswer_ = heard;
    return heard;
}

int64_t DeviceClock::latencyFrames() const {
    std::lock_guard g(mutex_);
    return latency_;
}

void DeviceClock::SetLatencyFrames(int64_t frames) {
    std::lock_guard g(mutex_);
    latency_ = frames;
}

int DeviceClock::restarts() const {
    std::lock_guard g(mutex_);
    return restarts_;
}

double DeviceClock::callbackPeriod() const {
    std::lock_guard g(mutex_);
    return periods_ ? periodSum_ / static_cast<double>(periods_) : 0;
}

}  // namespace engine
