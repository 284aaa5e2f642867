#include "engine/audio/DeviceClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

void DeviceClock::OnCallback(double now, int64_t consumedTotal) {
    std::lock_guard g(mutex_);
    points_[next_] = {now, static_cast<double>(consumedTotal)};
    next_ = (next_ + 1) % kWindow;
    count_ = std::min(count_ + 1, kWindow);
    consumed_ = consumedTotal;
}

int64_t DeviceClock::HeardFrame(double now) const {
    std::lock_guard g(mutex_);
    if (count_ == 0) return 0;
    // Least squares over the window, around its mean so the sums stay well conditioned. The
    // slope is the device's true rate; a device drifting more than 2 % from nominal is not
    // believed, since so few points cannot tell drift from a burst of late callbacks.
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
    // The fit runs through the callbacks' moments; between them the device drains steadily.
    const double fitted = mf + slope * (now - mt) - static_cast<double>(latency_);
    int64_t heard = static_cast<int64_t>(std::floor(fitted));
    heard = std::min(heard, consumed_);
    heard = std::max(heard, lastAnswer_);
    lastAnswer_ = heard;
    return heard;
}

}  // namespace engine
