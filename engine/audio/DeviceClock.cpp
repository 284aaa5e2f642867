#include "engine/audio/DeviceClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The decision between the two ways the callbacks may come waits for at least this many of them.
constexpr size_t kFewestToDecide = 12;
// A fit of the rate wants points over this long; until then the last rate stands.
constexpr double kRateSpan = 0.5;
// A rate further than this from nominal is not believed.
constexpr double kMostDrift = 0.08;
// Hardware frames at the edge of a buffer that SDL's resampler may still hold back.
constexpr int64_t kEdge = 16;
// The line is placed by the points of the last second (and never fewer than this many).
constexpr double kLeadSpan = 1.0;
constexpr size_t kFewestLeads = 20;
// No wake-up of a working audio thread comes later than this.
constexpr double kLongestJitter = 0.0045;

}  // namespace

DeviceClock::DeviceClock(DeviceShape shape) : shape_(shape), slope_(shape.rate) {}

void DeviceClock::OnCallback(double now, int64_t consumedTotal) {
    std::lock_guard g(mutex_);
    const int64_t before = consumed_;
    consumed_ = consumedTotal;
    ++callbacks_;
    if (!any_) firstCallback_ = now;
    lastCallback_ = now;
    // Where the hardware stood when the thread woke, were it on time: everything handed on
    // before this callback less the buffers still queued. Straight, the thread hands on whole
    // blocks; through SDL's stream, whole hardware buffers of what it has been given so far.
    const DeviceShape& s = shape_;
    const double queuedStraight = static_cast<double>(s.queuedBuffers - 1) * s.callbackFrames;
    const double ratio = static_cast<double>(s.rate) / s.deviceRate;
    const int64_t buffers = before * s.deviceRate / (static_cast<int64_t>(s.rate) * s.deviceFrames);
    const double handedOn = static_cast<double>(buffers * s.deviceFrames) * ratio;
    const double queuedResampled = static_cast<double>(s.queuedBuffers - 1) * s.deviceFrames * ratio;
    // Within a few frames of a whole buffer, whether SDL's stream has passed it on depends on the
    // frames its filter holds back: such a point may sit a buffer high, and the fit leaves it out.
    const int64_t into = before * s.deviceRate / s.rate - buffers * s.deviceFrames;
    Point p{now, {static_cast<double>(before) - queuedStraight, handedOn - queuedResampled}, into < kEdge};
    if (!any_) {
        any_ = true;
        count_ = next_ = 0;
        origin_ = now;
        lead_ = p.frames[way_];
    } else {
        // Later than the hardware's queue could last: it ran dry and played silence meanwhile,
        // and the song goes on from here on a new line. Straight, the thread woke to an empty
        // queue and everything handed on has been heard; through SDL's stream it may have handed
        // on a buffer since, so the point stays as it is (at or below the truth, as every point
        // is) and the next ones place the line.
        const double late = (Predict(now) - p.frames[way_]) / slope_;
        const double headroom = way_ ? queuedResampled / s.rate : queuedStraight / s.rate;
        // While the rate is not known the line may be off by as much as the device could drift.
        const double doubt = rateKnown_ ? 0.001 : 0.001 + kMostDrift * (now - firstCallback_);
        if (count_ >= 2 && late > headroom + doubt) {
            p.frames[0] += queuedStraight;
            Restart(p);
            return;
        }
    }
    points_[next_] = p;
    next_ = (next_ + 1) % kWindow;
    count_ = std::min(count_ + 1, kWindow);
    if (rateKnown_ && count_ > kFewestLeads && FellBehind(now)) {
        ++restarts_;
        const Point last = p;
        count_ = next_ = 0;
        points_[next_++] = last;
        count_ = 1;
    }
    Fit();
}

void DeviceClock::Restart(const Point& p) {
    ++restarts_;
    count_ = 0;
    next_ = 0;
    points_[next_] = p;
    next_ = 1;
    count_ = 1;
    Fit();
}

void DeviceClock::Fit() {
    // Oldest first.
    const auto at = [this](size_t i) -> const Point& { return points_[(next_ + kWindow - count_ + i) % kWindow]; };
    origin_ = at(count_ - 1).t;
    const DeviceShape& s = shape_;
    const double ratio = static_cast<double>(s.rate) / s.deviceRate;

    // Straight or through SDL's stream: through it, the straight points carry the stream's
    // backlog (what was mixed but not yet handed on as a whole hardware buffer), so their lead
    // grows with it one for one; straight, the two do not go together.
    if (!decided_ && count_ >= kFewestToDecide && s.deviceRate != s.rate) {
        const double constant =
            static_cast<double>(s.queuedBuffers - 1) * (s.deviceFrames * ratio - s.callbackFrames);
        double mx = 0, my = 0;
        for (size_t i = 0; i < count_; ++i) {
            scratch_[i] = at(i).frames[0] - at(i).frames[1] - constant;  // the backlog
            leads_[i] = at(i).frames[0] - slope_ * (at(i).t - origin_);
            mx += scratch_[i], my += leads_[i];
        }
        const auto n = static_cast<double>(count_);
        mx /= n, my /= n;
        double sxx = 0, sxy = 0;
        for (size_t i = 0; i < count_; ++i) {
            sxx += (scratch_[i] - mx) * (scratch_[i] - mx);
            sxy += (scratch_[i] - mx) * (leads_[i] - my);
        }
        if (sxx > 0) {
            // Decided once the lean is told from the lateness beside it: far from half either way.
            const double lean = sxy / sxx;
            double rest = 0;
            for (size_t i = 0; i < count_; ++i) {
                const double e = leads_[i] - my - lean * (scratch_[i] - mx);
                rest += e * e;
            }
            const double doubt = std::sqrt(rest / (n - 2) / sxx);
            if (std::fabs(lean - 0.5) > 4 * doubt || count_ >= kWindow) {
                way_ = lean > 0.5 ? 1 : 0;
                decided_ = true;
            }
        }
    }

    // The rate: a line through the least late point of each eighth of the window, so late
    // wake-ups do not tilt it (nor, before it is known which way the callbacks come, the stream's
    // backlog: the tops of its rise lie on a line of the same rate). Kept across a new line: a
    // crystal does not change with a stall.
    const double span = at(count_ - 1).t - at(0).t;
    if (count_ >= 8 && span >= kRateSpan) {
        constexpr int kBins = 8;
        const Point* best[kBins] = {};
        double bestLead[kBins];
        std::fill(std::begin(bestLead), std::end(bestLead), -1e300);
        for (size_t i = 0; i < count_; ++i) {
            const Point& q = at(i);
            if (way_ && q.edge) continue;
            const int bin = std::min(kBins - 1, static_cast<int>((q.t - at(0).t) / span * kBins));
            const double l = q.frames[way_] - slope_ * (q.t - origin_);
            if (l > bestLead[bin]) bestLead[bin] = l, best[bin] = &q;
        }
        double n = 0, mt = 0, mf = 0;
        for (const Point* q : best)
            if (q) n += 1, mt += q->t - origin_, mf += q->frames[way_];
        mt /= n, mf /= n;
        double stt = 0, stf = 0;
        for (const Point* q : best) {
            if (!q) continue;
            stt += (q->t - origin_ - mt) * (q->t - origin_ - mt);
            stf += (q->t - origin_ - mt) * (q->frames[way_] - mf);
        }
        if (n >= 4 && stt > 0) {
            slope_ = std::clamp(stf / stt, s.rate * (1 - kMostDrift), s.rate * (1 + kMostDrift));
            rateKnown_ = true;
        }
    }

    // The line through the least late points of the last second: the top of their leads, past
    // the odd point a buffer too high (SDL's stream holding a few frames back at the edge of a
    // buffer, when the edge test missed it).
    size_t kept = 0;
    double queued = 0;
    for (size_t i = 0; i < count_; ++i) {
        const Point& q = at(i);
        queued += q.frames[0] + s.queuedBuffers * s.callbackFrames;
        if ((way_ && q.edge) || (q.t < origin_ - kLeadSpan && count_ - i > kFewestLeads)) continue;
        leads_[kept++] = q.frames[way_] - slope_ * (q.t - origin_);
    }
    if (kept == 0) leads_[kept++] = at(count_ - 1).frames[way_];
    const auto end = leads_.begin() + static_cast<std::ptrdiff_t>(kept);
    if (kept < kFewestLeads) {
        lead_ = *std::max_element(leads_.begin(), end);
    } else {
        const auto top = leads_.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(kept - 1) * 0.97);
        std::nth_element(leads_.begin(), top, end);
        lead_ = *top;
    }
    double line = 0;
    for (size_t i = 0; i < count_; ++i) line += lead_ + slope_ * (at(i).t - origin_);
    queue_ = (queued - line) / static_cast<double>(count_);
}

// Through SDL's stream the thread may wake late to a dry queue while handing on a buffer, and
// call back once that buffer is in: that point is on time for the new line, and only the points
// after it show the song went on later. When every point of the last tenth of a second lies
// further below the line than any wake-up is late, the line starts again from them.
bool DeviceClock::FellBehind(double now) const {
    double best = -1e300;
    int recent = 0;
    for (size_t i = 0; i < count_; ++i) {
        const Point& q = points_[(next_ + kWindow - 1 - i) % kWindow];
        if (q.t < now - 0.1) break;
        if (way_ && q.edge) continue;
        best = std::max(best, q.frames[way_] - Predict(q.t));
        ++recent;
    }
    return recent >= 4 && best < -kLongestJitter * slope_;
}

double DeviceClock::Predict(double now) const {
    return lead_ + slope_ * (now - origin_);
}

int64_t DeviceClock::HeardFrame(double now) const {
    std::lock_guard g(mutex_);
    if (!any_) return 0;
    int64_t heard = static_cast<int64_t>(std::floor(Predict(now)));
    heard = std::min(heard, consumed_);
    heard = std::max(heard, lastAnswer_);
    lastAnswer_ = heard;
    return heard;
}

int64_t DeviceClock::latencyFrames() const {
    std::lock_guard g(mutex_);
    return std::llround(queue_);
}

double DeviceClock::rate() const {
    std::lock_guard g(mutex_);
    return slope_;
}

bool DeviceClock::resampled() const {
    std::lock_guard g(mutex_);
    return way_ == 1;
}

int DeviceClock::restarts() const {
    std::lock_guard g(mutex_);
    return restarts_;
}

double DeviceClock::callbackPeriod() const {
    std::lock_guard g(mutex_);
    return callbacks_ > 1 ? (lastCallback_ - firstCallback_) / static_cast<double>(callbacks_ - 1) : 0;
}

}  // namespace engine
