#include "engine/audio/analysis/AudioAnalysis.h"

#include <aubio/aubio.h>
#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

namespace engine::analysis {

namespace {

constexpr int kRate = 44100;
constexpr uint_t kOnsetWindow = 512, kOnsetHop = 256;
constexpr uint_t kTempoWindow = 1024, kTempoHop = 512;
constexpr uint_t kFrameWindow = 2048, kFrameHop = 512;

template <class T, void (*Del)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* ptr) : p(ptr) {}
    ~Owned() {
        if (p) Del(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
using OnsetPtr = Owned<aubio_onset_t, del_aubio_onset>;
using TempoPtr = Owned<aubio_tempo_t, del_aubio_tempo>;
using FftPtr = Owned<aubio_fft_t, del_aubio_fft>;

// aubio reads its input through an fvec; one over our own samples saves a copy per hop.
fvec_t View(std::vector<float>& v, size_t at, uint_t n) {
    return fvec_t{n, v.data() + at};
}

// Steps `fn(at)` over every hop of the song, reporting progress within [from, to).
template <class Fn>
bool EachHop(size_t samples, uint_t hop, const Options& o, float from, float to, Fn fn) {
    const size_t hops = samples / hop;
    const size_t every = std::max<size_t>(1, hops / 20);
    for (size_t h = 0; h < hops; ++h) {
        if (h % every == 0) {
            if (o.cancel && o.cancel->load(std::memory_order_relaxed)) return false;
            if (o.progress) o.progress(from + (to - from) * static_cast<float>(h) / static_cast<float>(hops));
        }
        fn(h * hop);
    }
    return true;
}

void Loudness(std::span<const float> stereo, const Options& o, Analysis& a) {
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (!st) return;
    ebur128_add_frames_float(st, stereo.data(), stereo.size() / 2);
    double lufs = -HUGE_VAL, peakL = 0, peakR = 0;
    ebur128_loudness_global(st, &lufs);
    ebur128_sample_peak(st, 0, &peakL);
    ebur128_sample_peak(st, 1, &peakR);
    ebur128_destroy(&st);
    a.loudnessLufs = std::isfinite(lufs) ? static_cast<float>(std::max(lufs, -70.0)) : -70.f;
    a.peak = static_cast<float>(std::max(peakL, peakR));
    if (a.silent()) return;
    // Quiet songs are lifted only as far as their peak allows, loud ones brought down freely.
    float gain = std::clamp(o.targetLufs - a.loudnessLufs, -20.f, 12.f);
    const float headroom = -20 * std::log10(std::max(a.peak, 1e-6f)) - 0.5f;
    a.gainDb = std::min(gain, std::max(0.f, headroom));
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Least-squares lines through the beats near each one: a beat keeps its place in the music but
// loses the hop's quantisation.
void RefineBeats(std::vector<double>& beats) {
    std::vector<double> ibi;
    for (size_t i = 1; i < beats.size(); ++i) ibi.push_back(beats[i] - beats[i - 1]);
    const double median = Median(ibi);
    // Beat numbers on the median period, so a skipped beat does not bend the fit.
    std::vector<double> k(beats.size());
    for (size_t i = 1; i < beats.size(); ++i)
        k[i] = k[i - 1] + std::max(1.0, std::round(ibi[i - 1] / median));
    auto fit = [&](size_t lo, size_t hi, double& a, double& p) {
        double sk = 0, st = 0, skk = 0, skt = 0, n = 0;
        for (size_t i = lo; i < hi; ++i) {
            n += 1;
            sk += k[i];
            st += beats[i];
            skk += k[i] * k[i];
            skt += k[i] * beats[i];
        }
        const double d = n * skk - sk * sk;
        if (n < 2 || d == 0) return false;
        p = (n * skt - sk * st) / d;
        a = (st - p * sk) / n;
        return true;
    };
    double a0 = 0, period = median;
    if (!fit(0, beats.size(), a0, period)) period = median;
    std::vector<double> refined(beats.size());
    constexpr size_t kReach = 8;
    for (size_t i = 0; i < beats.size(); ++i) {
        const size_t lo = i > kReach ? i - kReach : 0, hi = std::min(beats.size(), i + kReach + 1);
        double a = 0, p = period;
        const bool onLine = fit(lo, hi, a, p);
        const double t = a + p * k[i];
        refined[i] = onLine && std::abs(t - beats[i]) < 0.05 ? t : beats[i];
    }
    beats = std::move(refined);
}

// Every beat of the song, on lines through the anchors near it (beats that stand on an onset):
// the beats between anchors fall evenly, whatever the tracker did there, and before the first and
// after the last they go on at the song's period. Returns that period.
double BeatsThrough(std::vector<double> anchors, double period, double duration, std::vector<double>& beats) {
    std::vector<double> k;
    auto number = [&] {
        k.assign(anchors.size(), 0);
        for (size_t i = 1; i < anchors.size(); ++i)
            k[i] = k[i - 1] + std::max(1.0, std::round((anchors[i] - anchors[i - 1]) / period));
    };
    auto fit = [&](size_t lo, size_t hi, double& a, double& p) {
        double sk = 0, st = 0, skk = 0, skt = 0;
        const double n = static_cast<double>(hi - lo);
        for (size_t i = lo; i < hi; ++i) {
            sk += k[i];
            st += anchors[i];
            skk += k[i] * k[i];
            skt += k[i] * anchors[i];
        }
        const double d = n * skk - sk * sk;
        if (n < 2 || d == 0) return false;
        p = (n * skt - sk * st) / d;
        a = (st - p * sk) / n;
        return true;
    };
    constexpr size_t kReach = 8;
    auto local = [&](size_t near, double beat, double a, double p) {
        const size_t lo = near > kReach ? near - kReach : 0, hi = std::min(k.size(), near + kReach + 1);
        fit(lo, hi, a, p);
        return a + p * beat;
    };
    // Numbered on the song's own period, fitted line by line, and fitted once more without the
    // anchors off their line (an onset beside the beat).
    number();
    double a0 = anchors.front(), whole = period;
    if (!fit(0, anchors.size(), a0, whole)) return 0;
    std::vector<double> kept;
    for (size_t i = 0; i < anchors.size(); ++i)
        if (std::abs(local(i, k[i], a0, period) - anchors[i]) <= 0.025) kept.push_back(anchors[i]);
    if (kept.size() >= 8) anchors = std::move(kept);
    number();
    if (!fit(0, anchors.size(), a0, whole)) return 0;
    // A song in strict time (nearly every anchor on the one line) keeps to that line: the anchors'
    // own wobble is the onsets', not the music's. A song whose tempo moves follows it.
    size_t onLine = 0;
    for (size_t i = 0; i < anchors.size(); ++i)
        if (std::abs(a0 + whole * k[i] - anchors[i]) <= 0.02) ++onLine;
    const bool strict = onLine * 10 >= anchors.size() * 9;
    beats.clear();
    size_t near = 0;
    for (double beat = 0; beat <= k.back(); beat += 1) {
        while (near + 1 < k.size() && k[near + 1] <= beat) ++near;
        beats.push_back(strict ? a0 + whole * beat : local(near, beat, a0, period));
    }
    // Before the first anchor and after the last (a quiet intro, a held ending) the beat goes on.
    const double step =
        beats.size() > 1 ? (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1) : period;
    while (beats.front() - step >= 0) beats.insert(beats.begin(), beats.front() - step);
    while (beats.back() + step < duration) beats.push_back(beats.back() + step);
    // The fitted slope speaks for the whole song unless the numbering went astray somewhere.
    return std::abs(whole - period) < 0.005 * period ? whole : period;
}

// The period near `period` (within 4 %) on which the strong onsets line up best: every onset's
// place within the period, weighted by its strength, piles up at one phase when the period is
// right. The tracker's beats are quantised to its hop; this is what makes the tempo exact.
double SteadiestPeriod(const std::vector<Onset>& onsets, double period) {
    constexpr double kBin = 0.005;
    double best = period, bestScore = -1;
    std::vector<double> bins;
    for (double p = period * 0.96; p <= period * 1.04; p += period * 0.0005) {
        bins.assign(static_cast<size_t>(p / kBin) + 1, 0);
        for (const Onset& o : onsets)
            if (o.strength >= 0.1f) bins[static_cast<size_t>(std::fmod(o.time, p) / kBin)] += o.strength;
        double score = 0;
        for (size_t i = 0; i < bins.size(); ++i) {
            double window = 0;
            for (long d = -3; d <= 3; ++d)
                window +=
                    bins[static_cast<size_t>((static_cast<long>(i) + d + static_cast<long>(bins.size())) %
                                             static_cast<long>(bins.size()))];
            score = std::max(score, window);
        }
        if (score > bestScore) {
            bestScore = score;
            best = p;
        }
    }
    return best;
}

// How strongly something begins near `t`: the strongest onset within 35 ms.
float AccentAt(const std::vector<Onset>& onsets, double t) {
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t - 0.035,
                               [](const Onset& o, double x) { return o.time < x; });
    float best = 0;
    for (; it != onsets.end() && it->time <= t + 0.035; ++it) best = std::max(best, it->strength);
    return best;
}

// Energy and brightness per frame, and the tone (MIDI note, 0 for none) the frame holds.
struct Frames {
    std::vector<float> energyDb, brightness, pitch;
};

// The mean accent of the even and of the odd points of `grid`.
std::pair<double, double> Halves(const std::vector<double>& grid, const std::vector<Onset>& onsets) {
    double sum[2] = {0, 0};
    int count[2] = {0, 0};
    for (size_t i = 0; i < grid.size(); ++i) {
        sum[i % 2] += AccentAt(onsets, grid[i]);
        ++count[i % 2];
    }
    return {sum[0] / std::max(1, count[0]), sum[1] / std::max(1, count[1])};
}

// aubio's tracker finds the pulse but may lock on half or twice the beat. Its beats are split
// into a fine grid (quarters of a beat, eighths or beats, depending on where it locked); below
// the beat the points alternate strong and weak (a beat and its off-beat), at the beat they do
// not (a backbeat's kick and snare are both strong). So the grid is thinned to its stronger
// half while it alternates clearly, more clearly the second time, as an eighth's off-beat is
// nearer its beat than a sixteenth's is. Then each beat moves onto the strong onset it stands
// on, if any, and the lines through them give the tempo. Returns the share of steady beat
// intervals of the tracker.
float ChooseBeats(std::vector<double>& beats, const std::vector<Onset>& onsets, double duration,
                  double& bpm) {
    bpm = 0;
    if (beats.size() < 8) return 0;
    std::vector<double> ibi;
    for (size_t i = 1; i < beats.size(); ++i) ibi.push_back(beats[i] - beats[i - 1]);
    const double median = Median(ibi);
    if (median <= 0) return 0;
    size_t steady = 0;
    for (double d : ibi)
        if (std::abs(d - median) <= 0.1 * median || std::abs(d - 2 * median) <= 0.1 * median) ++steady;
    const float regularity = static_cast<float>(steady) / static_cast<float>(ibi.size());
    RefineBeats(beats);

    std::vector<double> grid;
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        const int parts = 2 * static_cast<int>(std::max(1.0, std::round((beats[i + 1] - beats[i]) / median)));
        for (int p = 0; p < parts; ++p) grid.push_back(beats[i] + (beats[i + 1] - beats[i]) * p / parts);
    }
    grid.push_back(beats.back());
    double period = median / 2;
    for (double clearly : {1.65, 1.85}) {
        const auto [even, odd] = Halves(grid, onsets);
        if (std::max(even, odd) < clearly * std::min(even, odd)) break;
        std::vector<double> half;
        for (size_t i = even >= odd ? 0 : 1; i < grid.size(); i += 2) half.push_back(grid[i]);
        grid = std::move(half);
        period *= 2;
    }
    std::vector<double> chosen = std::move(grid);
    if (chosen.size() < 8) return 0;

    // The tracker places its beats a little early, more so at speed; the onsets know better.
    const double reach = std::min(0.04, period / 6);
    std::vector<bool> snapped(chosen.size(), false);
    for (size_t i = 0; i < chosen.size(); ++i) {
        auto it = std::lower_bound(onsets.begin(), onsets.end(), chosen[i] - reach,
                                   [](const Onset& o, double x) { return o.time < x; });
        const Onset* best = nullptr;
        for (; it != onsets.end() && it->time <= chosen[i] + reach; ++it)
            if (it->strength >= 0.1f && (!best || it->strength > best->strength)) best = &*it;
        if (best) {
            chosen[i] = best->time;
            snapped[i] = true;
        }
    }
    // A tracker running a little fast gives a beat too many now and then; two beats on one onset
    // are one.
    std::vector<double> kept;
    std::vector<bool> keptSnapped;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (!kept.empty() && chosen[i] - kept.back() <= 0.6 * period) continue;
        kept.push_back(chosen[i]);
        keptSnapped.push_back(snapped[i]);
    }
    std::vector<double> anchors;
    for (size_t i = 0; i < kept.size(); ++i)
        if (keptSnapped[i]) anchors.push_back(kept[i]);
    if (anchors.size() < 8) return 0;
    bpm = 60.0 / BeatsThrough(anchors, SteadiestPeriod(onsets, period), duration, beats);
    return regularity;
}

bool MeasureFrames(std::vector<float>& mono, const Options& o, Frames& f) {
    // Magnitudes only: the phase (an arctangent per bin) is what a phase vocoder spends most on.
    FftPtr fft(new_aubio_fft(kFrameWindow));
    if (!fft) return false;
    std::vector<float> window(kFrameWindow), frame(kFrameWindow), comp(kFrameWindow),
        norm(kFrameWindow / 2 + 1);
    for (uint_t i = 0; i < kFrameWindow; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / kFrameWindow));
    fvec_t in{kFrameWindow, frame.data()}, complexSpectrum{kFrameWindow, comp.data()};
    cvec_t spectrum{kFrameWindow / 2 + 1, norm.data(), nullptr};
    const double binHz = static_cast<double>(kRate) / kFrameWindow;
    // The tune is looked for above the bass and below the cymbals: the frame's strongest peak
    // there, when it stands well clear of its surroundings.
    const uint_t tuneLo = static_cast<uint_t>(250 / binHz), tuneHi = static_cast<uint_t>(2500 / binHz);
    const size_t usable = mono.size() - kFrameWindow;
    return EachHop(usable, kFrameHop, o, 0.55f, 0.95f, [&](size_t at) {
        for (uint_t i = 0; i < kFrameWindow; ++i) frame[i] = mono[at + i] * window[i];
        aubio_fft_do_complex(fft.get(), &in, &complexSpectrum);
        aubio_fft_get_norm(&complexSpectrum, &spectrum);
        double energy = 0, weighted = 0, band = 0;
        uint_t peak = tuneLo;
        for (uint_t b = 1; b < spectrum.length; ++b) {
            const double e = static_cast<double>(norm[b]) * norm[b];
            energy += e;
            weighted += e * b * binHz;
            if (b >= tuneLo && b < tuneHi) {
                band += norm[b];
                if (norm[b] > norm[peak]) peak = b;
            }
        }
        f.energyDb.push_back(static_cast<float>(10 * std::log10(energy / kFrameWindow + 1e-10)));
        f.brightness.push_back(energy > 0 ? static_cast<float>(weighted / energy) : 0.f);
        const double mean = band / (tuneHi - tuneLo);
        float midi = 0;
        if (norm[peak] > 8 * mean && peak > tuneLo && peak + 1 < tuneHi) {
            // Between bins by the parabola through the peak and its neighbours (in dB).
            const double l = std::log(norm[peak - 1] + 1e-9), c = std::log(norm[peak] + 1e-9),
                         r = std::log(norm[peak + 1] + 1e-9);
            const double d = l - 2 * c + r;
            const double shift = d != 0 ? 0.5 * (l - r) / d : 0;
            midi = static_cast<float>(69 + 12 * std::log2((peak + shift) * binHz / 440));
        }
        f.pitch.push_back(midi);
    });
}

// Each onset's tone: the pitch that holds over its first frames, and how long it stays.
void ToneOfOnsets(Analysis& a, const std::vector<float>& pitch) {
    const double fs = Analysis::kFrameSeconds;
    for (size_t i = 0; i < a.onsets.size(); ++i) {
        Onset& on = a.onsets[i];
        const size_t f0 = static_cast<size_t>(on.time / fs) + 2;  // past the attack
        if (f0 + 2 >= pitch.size()) continue;
        std::vector<float> first;
        for (size_t f = f0; f < f0 + 3; ++f)
            if (pitch[f] > 0) first.push_back(pitch[f]);
        if (first.size() < 2) continue;
        std::sort(first.begin(), first.end());
        on.pitch = first[first.size() / 2];
        // The tone holds while the tracker stays on it; a brief dropout (a drum hit over it) is
        // forgiven, a new note is not.
        size_t f = f0, lastOn = f0;
        int dropout = 0;
        for (; f < pitch.size(); ++f) {
            if (pitch[f] > 0 && std::abs(pitch[f] - on.pitch) < 0.6f) {
                lastOn = f;
                dropout = 0;
            } else if (pitch[f] > 0 && std::abs(pitch[f] - on.pitch) >= 0.6f) {
                break;
            } else if (++dropout > 3) {
                break;
            }
        }
        on.sustain = static_cast<double>(lastOn + 1) * fs - on.time;
    }
}

std::vector<float> Smooth(const std::vector<float>& v, size_t half) {
    std::vector<double> prefix(v.size() + 1, 0);
    for (size_t i = 0; i < v.size(); ++i) prefix[i + 1] = prefix[i] + v[i];
    std::vector<float> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const size_t lo = i > half ? i - half : 0, hi = std::min(v.size(), i + half + 1);
        out[i] = static_cast<float>((prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo));
    }
    return out;
}

// Where the music changes: the difference between the few seconds before and after each frame
// in loudness and brightness, in units of the song's own spread; its clear peaks start sections.
std::vector<double> FindSections(const std::vector<float>& energyDb, const std::vector<float>& brightness) {
    const double fs = Analysis::kFrameSeconds;
    const size_t n = energyDb.size();
    const size_t w = static_cast<size_t>(4.0 / fs), minGap = static_cast<size_t>(8.0 / fs);
    if (n < 4 * w) return {};
    std::vector<float> logBright(n);
    for (size_t i = 0; i < n; ++i) logBright[i] = std::log2(std::max(brightness[i], 50.f));
    auto spread = [](const std::vector<float>& v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        double var = 0;
        for (float x : v) var += (x - mean) * (x - mean);
        return std::max(1e-3, std::sqrt(var / static_cast<double>(v.size())));
    };
    const double se = spread(energyDb), sb = spread(logBright);
    std::vector<double> pe(n + 1, 0), pb(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        pe[i + 1] = pe[i] + energyDb[i];
        pb[i + 1] = pb[i] + logBright[i];
    }
    std::vector<float> novelty(n, 0);
    for (size_t i = w; i + w < n; ++i) {
        const double de = ((pe[i + w] - pe[i]) - (pe[i] - pe[i - w])) / static_cast<double>(w) / se;
        const double db = ((pb[i + w] - pb[i]) - (pb[i] - pb[i - w])) / static_cast<double>(w) / sb;
        novelty[i] = static_cast<float>(std::sqrt(de * de + db * db));
    }
    std::vector<double> out;
    size_t last = 0;
    for (size_t i = w; i + w < n; ++i) {
        if (novelty[i] < 0.6f) continue;
        const size_t lo = i > w ? i - w : 0, hi = std::min(n, i + w);
        if (*std::max_element(novelty.begin() + static_cast<long>(lo),
                              novelty.begin() + static_cast<long>(hi)) > novelty[i])
            continue;
        if (!out.empty() && i - last < minGap) continue;
        if (out.empty() && i < minGap / 2) continue;
        out.push_back(static_cast<double>(i) * fs);
        last = i;
    }
    return out;
}

std::vector<double> FindEnergyPeaks(const std::vector<float>& energyDb) {
    const double fs = Analysis::kFrameSeconds;
    const std::vector<float> e = Smooth(energyDb, 2);
    std::vector<float> sorted = e;
    if (sorted.empty()) return {};
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const float median = sorted[sorted.size() / 2];
    const size_t half = static_cast<size_t>(0.25 / fs);
    std::vector<double> out;
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (e[i] < median + 3) continue;
        const size_t lo = i > half ? i - half : 0, hi = std::min(e.size(), i + half + 1);
        if (*std::max_element(e.begin() + static_cast<long>(lo), e.begin() + static_cast<long>(hi)) > e[i])
            continue;
        const double t = static_cast<double>(i) * fs;
        if (!out.empty() && t - out.back() < 0.5) continue;
        out.push_back(t);
    }
    return out;
}

}  // namespace

const std::vector<std::string>& OnsetMethods() {
    static const std::vector<std::string> methods = {"energy",   "hfc", "complex", "phase",   "wphase",
                                                     "specdiff", "kl",  "mkl",     "specflux"};
    return methods;
}

Analysis Analyse(std::span<const float> stereo, const Options& o) {
    Analysis a;
    const size_t frames = stereo.size() / 2;
    a.duration = static_cast<double>(frames) / kRate;
    if (frames < kFrameWindow) return a;
    Loudness(stereo, o, a);
    if (o.progress) o.progress(0.05f);
    if (a.silent()) return a;

    // Analysis hears the song at its normal level, so thresholds mean the same for every file.
    std::vector<float> mono(frames);
    const float level = std::pow(10.f, a.gainDb / 20.f) * 0.5f;
    for (size_t i = 0; i < frames; ++i) mono[i] = (stereo[i * 2] + stereo[i * 2 + 1]) * level;

    OnsetPtr onset(new_aubio_onset(o.onsetMethod.c_str(), kOnsetWindow, kOnsetHop, kRate));
    TempoPtr tempo(new_aubio_tempo("default", kTempoWindow, kTempoHop, kRate));
    if (!onset || !tempo) return a;
    aubio_onset_set_minioi_s(onset.get(), static_cast<smpl_t>(o.minOnsetGap));
    if (o.onsetThreshold > 0) aubio_onset_set_threshold(onset.get(), o.onsetThreshold);
    float flag = 0;
    fvec_t out{1, &flag};
    const bool onsetsDone = EachHop(frames, kOnsetHop, o, 0.05f, 0.35f, [&](size_t at) {
        fvec_t in = View(mono, at, kOnsetHop);
        aubio_onset_do(onset.get(), &in, &out);
        if (flag != 0)
            a.onsets.push_back({std::max(0.0, static_cast<double>(aubio_onset_get_last_s(onset.get()))),
                                aubio_onset_get_descriptor(onset.get()), 0, 0});
    });
    const bool tempoDone = onsetsDone && EachHop(frames, kTempoHop, o, 0.35f, 0.55f, [&](size_t at) {
                               fvec_t in = View(mono, at, kTempoHop);
                               aubio_tempo_do(tempo.get(), &in, &out);
                               if (flag != 0) a.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
                           });
    Frames f;
    if (!tempoDone || !MeasureFrames(mono, o, f)) {
        a.cancelled = true;
        return a;
    }

    float strongest = 0;
    for (const Onset& on : a.onsets) strongest = std::max(strongest, on.strength);
    if (strongest > 0)
        for (Onset& on : a.onsets) on.strength /= strongest;
    a.beatRegularity = ChooseBeats(a.beats, a.onsets, a.duration, a.bpm);
    if (a.beatRegularity < 0.5f) a.bpm = 0;
    ToneOfOnsets(a, f.pitch);
    a.sections = FindSections(f.energyDb, f.brightness);
    a.energyPeaks = FindEnergyPeaks(f.energyDb);
    a.energyDb = std::move(f.energyDb);
    a.brightness = std::move(f.brightness);
    if (o.progress) o.progress(1);
    return a;
}

}  // namespace engine::analysis
