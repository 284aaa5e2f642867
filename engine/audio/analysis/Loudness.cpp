#include "engine/audio/analysis/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace engine::analysis {

struct LoudnessMeter::State {
    ebur128_state* st = nullptr;
};

LoudnessMeter::LoudnessMeter() : s_(std::make_unique<State>()) {
    s_->st = ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
}

LoudnessMeter::~LoudnessMeter() {
    if (s_->st) ebur128_destroy(&s_->st);
}

void LoudnessMeter::Add(std::span<const float> stereo) {
    if (s_->st && stereo.size() >= 2) ebur128_add_frames_float(s_->st, stereo.data(), stereo.size() / 2);
}

float LoudnessMeter::lufs() const {
    double lufs = -HUGE_VAL;
    if (s_->st) ebur128_loudness_global(s_->st, &lufs);
    return std::isfinite(lufs) ? static_cast<float>(std::max(lufs, -70.0)) : -70.f;
}

float LoudnessMeter::truePeakDb() const {
    double l = 0, r = 0;
    if (!s_->st) return -120;
    ebur128_true_peak(s_->st, 0, &l);
    ebur128_true_peak(s_->st, 1, &r);
    const double peak = std::max(l, r);
    return peak > 1e-6 ? static_cast<float>(20 * std::log10(peak)) : -120.f;
}

float LoudnessMeter::samplePeak() const {
    double l = 0, r = 0;
    if (!s_->st) return 0;
    ebur128_sample_peak(s_->st, 0, &l);
    ebur128_sample_peak(s_->st, 1, &r);
    return static_cast<float>(std::max(l, r));
}

namespace {

constexpr int kTaps = 8;            // of the interpolator, per phase
constexpr size_t kLookAhead = 220;  // frames: 5 ms, the attack
constexpr double kReleaseSeconds = 0.08;

// Windowed-sinc taps for the three points between two samples of a 4x oversampled signal.
const std::array<std::array<float, kTaps>, 3>& Interpolator() {
    static const auto taps = [] {
        std::array<std::array<float, kTaps>, 3> t{};
        for (int p = 0; p < 3; ++p) {
            const double phase = (p + 1) / 4.0;
            for (int k = 0; k < kTaps; ++k) {
                const double x = (k - kTaps / 2 + 1) - phase;  // taps at -3..4 around the sample
                const double sinc = std::abs(x) < 1e-9 ? 1 : std::sin(M_PI * x) / (M_PI * x);
                const double w = 0.5 + 0.5 * std::cos(M_PI * x / (kTaps / 2.0));
                t[static_cast<size_t>(p)][static_cast<size_t>(k)] = static_cast<float>(sinc * w);
            }
        }
        return t;
    }();
    return taps;
}

}  // namespace

struct PeakLimiter::State {
    float gain = 1, ceiling = 1;
    double release = 0;
    std::deque<std::array<float, 2>> delay;       // scaled frames not yet sent out
    std::deque<std::array<float, 2>> recent;      // the interpolator's window
    std::deque<std::pair<size_t, float>> minima;  // the look-ahead's running minimum
    std::deque<double> held;                      // the last kLookAhead released gains
    double heldSum = 0, lastHeld = 1;
    size_t in = 0, judged = 0, out = 0, real = 0;

    // The gain a frame needs so neither it nor the sound between it and the next passes the
    // ceiling; needs the four frames after it.
    float Needed() const {
        const auto& taps = Interpolator();
        float peak = std::max(std::abs(recent[3][0]), std::abs(recent[3][1]));
        for (int c = 0; c < 2; ++c)
            for (const auto& phase : taps) {
                float v = 0;
                for (int k = 0; k < kTaps; ++k)
                    v += phase[static_cast<size_t>(k)] * recent[static_cast<size_t>(k)][c];
                peak = std::max(peak, std::abs(v));
            }
        return peak > ceiling ? ceiling / peak : 1.f;
    }

    void Push(std::array<float, 2> frame, std::vector<float>& outSamples, float& deepest) {
        delay.push_back(frame);
        recent.push_back(frame);
        if (recent.size() < kTaps) return;
        if (recent.size() > kTaps) recent.pop_front();
        // recent[3] is frame `judged`; the taps reach three before it and four after.
        const float r = Needed();
        const size_t j = judged++;
        while (!minima.empty() && minima.back().second >= r) minima.pop_back();
        minima.emplace_back(j, r);
        while (minima.front().first + kLookAhead < j) minima.pop_front();
        // Back toward no cut at the release rate, never above what the look-ahead holds.
        const double q = std::min<double>(minima.front().second, 1 - (1 - lastHeld) * release);
        lastHeld = q;
        held.push_back(q);
        heldSum += q;
        if (held.size() > kLookAhead) {
            heldSum -= held.front();
            held.pop_front();
        }
        if (j < kLookAhead) return;
        // The mean of the held gains over the look-ahead: a smooth fade into each cut that is at
        // its full depth by the frame that needs it.
        const float g = static_cast<float>(heldSum / kLookAhead);
        const auto f = delay.front();
        delay.pop_front();
        if (out++ >= real) return;
        outSamples.push_back(f[0] * g);
        outSamples.push_back(f[1] * g);
        if (g < 1) deepest = std::min(deepest, 20 * std::log10(g));
    }
};

PeakLimiter::PeakLimiter(float gainDb, float ceilingDb) : s_(std::make_unique<State>()) {
    s_->gain = std::pow(10.f, gainDb / 20.f);
    s_->ceiling = std::pow(10.f, ceilingDb / 20.f);
    s_->release = std::exp(-1.0 / (kReleaseSeconds * 44100));
    // The first frames have silence before them, as far as the interpolator is concerned.
    for (int i = 0; i < 3; ++i) s_->recent.push_back({0, 0});
}

PeakLimiter::~PeakLimiter() = default;

void PeakLimiter::Process(std::span<const float> stereo, std::vector<float>& out) {
    out.clear();
    const size_t frames = stereo.size() / 2;
    out.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        ++s_->real;
        s_->Push({stereo[i * 2] * s_->gain, stereo[i * 2 + 1] * s_->gain}, out, deepest_);
    }
}

void PeakLimiter::Flush(std::vector<float>& out) {
    out.clear();
    for (size_t i = 0; i < kLookAhead * 2 + kTaps; ++i) s_->Push({0, 0}, out, deepest_);
}

}  // namespace engine::analysis
