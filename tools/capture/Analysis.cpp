/*
 * Locates a known song and the shots of a known clip inside a captured recording, then measures
 * how far the shots fall from their expected moments. AlignSong finds the song's lag and gain,
 * SubtractSong uses them to take the song out, FindShots searches what remains, and MatchShots
 * turns the shot positions into song time with the same Alignment. Positions are frames at kRate,
 * and a lag is the capture frame on which song frame 0 falls. Both searches rest on the FFT
 * correlation helpers, and the functions share no state.
 */
#include "tools/capture/Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace capture {
namespace {

using Complex = std::complex<double>;

// In place, size a power of two; `inverse` without the 1/n (callers scale).
void Fft(std::vector<Complex>& a, bool inverse) {
    // Puts the elements in bit-reversed order first, which lets the butterflies below work in
    // place. j counts upwards with its bits mirrored: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    // Testing i < j swaps each pair once instead of swapping it back.
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            // The factor restarts at 1 for each block, so rounding from the repeated
            // multiplication does not carry over between blocks.
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Gives 8 for 5, 8 for 8 and 1 for 0.
size_t PowerOfTwoAtLeast(size_t n) {
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// c[l] = Σ x[k + l] y[k] for every lag l from −(|y| − 1) to |x| − 1, at index l + |y| − 1.
std::vector<double> CrossCorrelate(std::span<const float> x, std::span<const float> y) {
    // Neither input may be empty. The FFT correlation is circular, so n must leave a separate slot
    // for each of the |x| + |y| - 1 lags, or the ends would add into each other.
    const size_t n = PowerOfTwoAtLeast(x.size() + y.size());
    std::vector<Complex> fx(n), fy(n);
    for (size_t i = 0; i < x.size(); ++i) fx[i] = x[i];
    for (size_t i = 0; i < y.size(); ++i) fy[i] = y[i];
    Fft(fx, false);
    Fft(fy, false);
    // The conjugate makes this a correlation; a plain product would give a convolution.
    for (size_t i = 0; i < n; ++i) fx[i] *= std::conj(fy[i]);
    Fft(fx, true);
    std::vector<double> c(x.size() + y.size() - 1);
    for (size_t i = 0; i < c.size(); ++i) {
        // Negative lags sit at the top of the circular result. With |x| = 3 and |y| = 2, n is 8
        // and i = 0 means lag -1, read from slot 7.
        const auto lag = static_cast<int64_t>(i) - static_cast<int64_t>(y.size() - 1);
        c[i] = fx[static_cast<size_t>(lag < 0 ? static_cast<int64_t>(n) + lag : lag)].real() /
               static_cast<double>(n);
    }
    return c;
}

// Box-averaged and decimated: what the coarse search needs of a signal.
std::vector<float> Decimate(std::span<const float> x, int by) {
    // An incomplete last group is dropped: 100 samples by 32 give 3 values, and fewer than 32 give
    // none.
    std::vector<float> out(x.size() / static_cast<size_t>(by));
    for (size_t i = 0; i < out.size(); ++i) {
        double s = 0;
        for (int k = 0; k < by; ++k) s += x[i * static_cast<size_t>(by) + static_cast<size_t>(k)];
        out[i] = static_cast<float>(s / by);
    }
    return out;
}

// Σ capture[lag + k] song[k] over k in [from, to), where both exist.
double DotAt(std::span<const float> capture, std::span<const float> song, int64_t lag, int64_t from,
             int64_t to) {
    // Keeps both k and lag + k inside their arrays. With 100 capture frames, 80 song frames and
    // lag -10, k runs from 10 to 79 at most. An empty range gives 0.
    from = std::max<int64_t>({from, 0, -lag});
    to = std::min<int64_t>(
        {to, static_cast<int64_t>(song.size()), static_cast<int64_t>(capture.size()) - lag});
    double s = 0;
    for (int64_t k = from; k < to; ++k) s += static_cast<double>(capture[lag + k]) * song[k];
    return s;
}

}  // namespace

std::vector<float> Mono(std::span<const float> stereo) {
    std::vector<float> m(stereo.size() / 2);
    // The channels are summed, not averaged, so signals to be compared in level must all pass
    // through here.
    for (size_t i = 0; i < m.size(); ++i) m[i] = stereo[2 * i] + stereo[2 * i + 1];
    return m;
}

Alignment AlignSong(std::span<const float> capture, std::span<const float> song) {
    Alignment a;
    if (capture.empty() || song.empty()) return a;
    constexpr int kBy = 32;
    const std::vector<float> xc = Decimate(capture, kBy), yc = Decimate(song, kBy);
    if (xc.empty() || yc.empty()) return a;
    const std::vector<double> coarse = CrossCorrelate(xc, yc);
    const auto best = static_cast<int64_t>(std::max_element(coarse.begin(), coarse.end()) - coarse.begin());
    // Index |yc| - 1 is lag 0. With 1000 coarse song values, a peak at 1009 means coarse lag 10,
    // or frame 320.
    const int64_t around = (best - static_cast<int64_t>(yc.size() - 1)) * kBy;
    // To the frame over a stretch of the song's middle, long enough to be unambiguous.
    const auto frames = static_cast<int64_t>(song.size());
    // A 60 s song is compared from 20 s to 40 s, and one shorter than 20 s over its whole length.
    const int64_t from = std::max<int64_t>(0, frames / 2 - 10 * kRate),
                  to = std::min(frames, from + 20 * kRate);
    double bestDot = -1e300;
    // The coarse peak is only good to about one group of kBy frames, so two groups on each side
    // are tried, 129 lags in all.
    for (int64_t lag = around - 2 * kBy; lag <= around + 2 * kBy; ++lag) {
        const double d = DotAt(capture, song, lag, from, to);
        if (d > bestDot) bestDot = d, a.lag = lag;
    }
    double xy = 0, yy = 0, xx = 0;
    for (int64_t k = std::max<int64_t>(0, -a.lag);
         k < frames && a.lag + k < static_cast<int64_t>(capture.size()); ++k) {
        const double x = capture[a.lag + k], y = song[k];
        xy += x * y, yy += y * y, xx += x * x;
    }
    // The least-squares gain, which leaves the smallest remainder after subtraction. The match is
    // the share of capture energy it explains over the overlap: xx = 10, yy = 4, xy = 6 give gain
    // 1.5, remainder 10 - 18 + 9 = 1 and match 0.9.
    a.gain = yy > 0 ? xy / yy : 0;
    a.match = xx > 0 ? std::clamp(1 - (xx - 2 * a.gain * xy + a.gain * a.gain * yy) / xx, 0.0, 1.0) : 0;
    return a;
}

// Works in place and only where song and capture overlap, so copy the capture first if
// ExplainedByWindow is to compare before and after.
void SubtractSong(std::vector<float>& capture, std::span<const float> song, const Alignment& a) {
    for (int64_t k = std::max<int64_t>(0, -a.lag);
         k < static_cast<int64_t>(song.size()) && a.lag + k < static_cast<int64_t>(capture.size()); ++k)
        capture[static_cast<size_t>(a.lag + k)] -= static_cast<float>(a.gain * song[k]);
}

std::vector<double> ExplainedByWindow(std::span<const float> before, std::span<const float> after,
                                      int64_t from, int64_t to, double seconds) {
    std::vector<double> out;
    // Must come to at least one frame, since a zero window would never advance the loop below. A
    // last stretch shorter than a window is left out.
    const auto window = static_cast<int64_t>(seconds * kRate);
    from = std::max<int64_t>(0, from);
    to = std::min<int64_t>(to, static_cast<int64_t>(std::min(before.size(), after.size())));
    for (int64_t w = from; w + window <= to; w += window) {
        double b = 0, r = 0;
        for (int64_t i = w; i < w + window; ++i) b += before[i] * before[i], r += after[i] * after[i];
        // Energy falling from 4 to 1 gives 0.75. Silence counts as fully explained, and a value
        // below 0 means energy was added.
        out.push_back(b > 0 ? 1 - r / b : 1);
    }
    return out;
}

std::vector<int64_t> FindShots(std::span<const float> remainder, std::span<const float> shot,
                               double minGain) {
    std::vector<int64_t> found;
    const size_t len = shot.size();
    if (len == 0 || remainder.size() < len) return found;
    double energy = 0;
    for (float v : shot) energy += static_cast<double>(v) * v;
    if (energy <= 0) return found;

    // The matched filter by overlap-save: gain[n] is how much of the shot, placed at n, the
    // stream holds (1 for the clip at its own level).
    const size_t block = PowerOfTwoAtLeast(4 * len);
    std::vector<Complex> fs(block);
    for (size_t i = 0; i < len; ++i) fs[i] = shot[i];
    Fft(fs, false);
    std::vector<double> gain(remainder.size() - len + 1);
    std::vector<Complex> buf(block);
    // Each block gives block - len + 1 results free of wrap-around, and the next block starts
    // right after them. A 1000-frame shot uses blocks of 4096 and steps of 3097.
    for (size_t start = 0; start < gain.size(); start += block - len + 1) {
        for (size_t i = 0; i < block; ++i) buf[i] = start + i < remainder.size() ? remainder[start + i] : 0.f;
        Fft(buf, false);
        for (size_t i = 0; i < block; ++i) buf[i] *= std::conj(fs[i]);
        Fft(buf, true);
        for (size_t j = 0; j + len <= block && start + j < gain.size(); ++j)
            gain[start + j] = buf[j].real() / static_cast<double>(block) / energy;
    }
    // The shot against itself displaced by d, for taking a found shot out of the filter.
    std::vector<double> self(2 * len - 1);
    {
        const std::vector<double> c = CrossCorrelate(shot, shot);
        for (size_t i = 0; i < self.size(); ++i) self[i] = c[i] / energy;
    }
    const auto n = static_cast<int64_t>(gain.size());
    const int64_t peakReach = kRate / 500;  // a shot's peak lies within 2 ms of where it first shows
    // Shots are taken from left to right, and each one's effect on its neighbours is removed
    // before the search goes on. If two equal shots overlap with self value 0.3, both read 1.3;
    // taking out the first lowers the second by 1.3 * 0.3 to 0.91, still a clear peak.
    for (int64_t i = 0; i < n; ++i) {
        if (gain[i] < minGain) continue;
        int64_t at = i;
        for (int64_t j = i; j < std::min(n, i + peakReach); ++j)
            if (gain[j] > gain[at]) at = j;
        const double g = gain[at];
        found.push_back(at);
        const auto reach = static_cast<int64_t>(len) - 1;
        for (int64_t j = std::max<int64_t>(0, at - reach); j < std::min(n, at + reach + 1); ++j)
            gain[j] -= g * self[static_cast<size_t>(j - at + reach)];
        // Resuming after the peak keeps the positions strictly ascending and reports none twice.
        i = at;
    }
    return found;
}

ShotFigures MatchShots(const std::vector<int64_t>& shots, const std::vector<double>& moments,
                       const Alignment& a, int64_t songFrames, double reach) {
    // `moments` must be in ascending order for the binary search. Each moment can be matched once,
    // so a second shot near it counts as unmatched unless its other neighbour is free and within
    // reach.
    ShotFigures f;
    const double songSeconds = static_cast<double>(songFrames) / kRate;
    std::vector<bool> taken(moments.size(), false);
    for (double m : moments)
        if (m >= 0 && m <= songSeconds) ++f.expected;
    for (int64_t q : shots) {
        const double t = static_cast<double>(q - a.lag) / kRate;
        if (t < -reach || t > songSeconds + reach) continue;
        ++f.found;
        auto it = std::lower_bound(moments.begin(), moments.end(), t);
        size_t best = moments.size();
        double bestGap = reach;
        // Only the moments on either side of t can be nearest. With moments 1.0 and 1.2, t = 1.05
        // and reach 0.1, 1.2 is too far and 1.0 matches with error +0.05; a positive error is a
        // late shot.
        for (auto c : {it, it == moments.begin() ? it : it - 1}) {
            if (c == moments.end()) continue;
            const auto i = static_cast<size_t>(c - moments.begin());
            if (!taken[i] && std::fabs(t - moments[i]) <= bestGap)
                bestGap = std::fabs(t - moments[i]), best = i;
        }
        if (best == moments.size()) {
            ++f.unmatched;
            continue;
        }
        taken[best] = true;
        ++f.matched;
        f.errors.push_back(t - moments[best]);
    }
    f.unmatched += f.expected - f.matched;
    std::vector<double> sizes;
    double sum = 0;
    // The mean keeps the sign and shows a steady offset, while p99 and max use sizes: errors of
    // 0.002 and -0.002 give mean 0 but max 0.002.
    for (double e : f.errors) sum += e, sizes.push_back(std::fabs(e));
    if (!f.errors.empty()) f.mean = sum / static_cast<double>(f.errors.size());
    f.p99 = Quantile(sizes, 0.99);
    f.max = Quantile(sizes, 1);
    return f;
}

double Quantile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is rounded down, without interpolation: 50 values at p = 0.99 give 48.51, so index
    // 48, the second largest.
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * std::clamp(p, 0.0, 1.0))];
}

}  // namespace capture
