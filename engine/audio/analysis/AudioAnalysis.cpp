/*
 * Finds the onsets, beats, tempo, sections and energy peaks of a stereo song at 44100 Hz. Analyse
 * measures loudness over the whole song first, because the gain it yields sets the level at which
 * an Analyser then hears the song, piece by piece. Add mixes each piece to mono, and Listen lets
 * aubio's onset and tempo trackers, the Queen Mary detection function and the FrameMeter each read
 * on from their own position. Finish weighs what they gathered into one Analysis; it moves the
 * results out of the shared State, so it comes once, after the last Add.
 */
#include "engine/audio/analysis/AudioAnalysis.h"

#include <aubio/aubio.h>
#include <dsp/onsets/DetectionFunction.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/audio/analysis/Loudness.h"
#include "engine/audio/analysis/Tempo.h"

namespace engine::analysis {

namespace {

constexpr int kRate = 44100;
constexpr uint_t kOnsetHop = 256, kOnsetWindow = 512;
constexpr uint_t kTempoWindow = 1024, kTempoHop = 512;
// Later steps turn a frame index into seconds with Analysis::kFrameSeconds, so this hop and that
// constant have to agree: 512 / 44100 is about 11.6 ms.
constexpr uint_t kFrameWindow = 2048, kFrameHop = 512;
// The Queen Mary tracker's own set-up: complex spectral difference over 1024 samples every 512.
constexpr unsigned kDfStep = 512, kDfWindow = 1024;

// Sole owner of an aubio object. The deleter is part of the type, so nothing but the pointer is
// stored, and it is skipped for the null that a failed aubio constructor returns.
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

DFConfig QmConfig() {
    DFConfig c{};
    c.stepSize = kDfStep;
    c.frameLength = kDfWindow;
    c.DFType = DF_COMPLEXSD;
    c.dbRise = 3;
    c.adaptiveWhitening = false;
    c.whiteningRelaxCoeff = -1;
    c.whiteningFloor = -1;
    return c;
}

// Energy and brightness per frame, and the tone (MIDI note, 0 for none) the frame holds.
struct Frames {
    std::vector<float> energyDb, brightness, pitch;
};

// One frame's energy, brightness and tone, from its magnitudes.
class FrameMeter {
public:
    FrameMeter()
        : fft_(new_aubio_fft(kFrameWindow)),
          window_(kFrameWindow),
          frame_(kFrameWindow),
          comp_(kFrameWindow),
          norm_(kFrameWindow / 2 + 1) {
        // A Hann window, which fades both ends of the frame to zero so that a loud tone leaks less
        // into distant bins.
        for (uint_t i = 0; i < kFrameWindow; ++i)
            window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / kFrameWindow));
    }
    bool ok() const { return static_cast<bool>(fft_); }

    // Reads kFrameWindow samples from `mono` and appends exactly one value to each vector of `f`,
    // so the same index means the same frame in all three.
    void Measure(const float* mono, Frames& f) {
        // Magnitudes only: the phase (an arctangent per bin) is what a phase vocoder spends most on.
        for (uint_t i = 0; i < kFrameWindow; ++i) frame_[i] = mono[i] * window_[i];
        fvec_t in{kFrameWindow, frame_.data()}, complexSpectrum{kFrameWindow, comp_.data()};
        // The phase pointer may be null because only the norms are asked for below.
        cvec_t spectrum{kFrameWindow / 2 + 1, norm_.data(), nullptr};
        aubio_fft_do_complex(fft_.get(), &in, &complexSpectrum);
        aubio_fft_get_norm(&complexSpectrum, &spectrum);
        // A bin is about 21.5 Hz wide, so the band from 250 to 2500 Hz covers bins 11 to 115.
        const double binHz = static_cast<double>(kRate) / kFrameWindow;
        // The tune is looked for above the bass and below the cymbals: the frame's strongest peak
        // there, when it stands well clear of its surroundings.
        const uint_t tuneLo = static_cast<uint_t>(250 / binHz), tuneHi = static_cast<uint_t>(2500 / binHz);
        double energy = 0, weighted = 0, band = 0;
        uint_t peak = tuneLo;
        // Bin 0 is left out: a constant offset in the signal is neither energy nor brightness.
        for (uint_t b = 1; b < spectrum.length; ++b) {
            const double e = static_cast<double>(norm_[b]) * norm_[b];
            energy += e;
            weighted += e * b * binHz;
            if (b >= tuneLo && b < tuneHi) {
                band += norm_[b];
                if (norm_[b] > norm_[peak]) peak = b;
            }
        }
        // The small term keeps the logarithm finite: a silent frame comes out at -100 dB.
        f.energyDb.push_back(static_cast<float>(10 * std::log10(energy / kFrameWindow + 1e-10)));
        f.brightness.push_back(energy > 0 ? static_cast<float>(weighted / energy) : 0.f);
        const double mean = band / (tuneHi - tuneLo);
        float midi = 0;
        // A peak on the band's first or last bin is refused, as it may be only the slope of
        // something louder outside.
        if (norm_[peak] > 8 * mean && peak > tuneLo && peak + 1 < tuneHi) {
            // Between bins by the parabola through the peak and its neighbours (in dB).
            const double l = std::log(norm_[peak - 1] + 1e-9), c = std::log(norm_[peak] + 1e-9),
                         r = std::log(norm_[peak + 1] + 1e-9);
            // With logs l = 1, c = 3, r = 2, d is -3 and the shift +0.17 of a bin, towards the
            // louder neighbour. Three equal values give d = 0 and no shift.
            const double d = l - 2 * c + r;
            const double shift = d != 0 ? 0.5 * (l - r) / d : 0;
            midi = static_cast<float>(69 + 12 * std::log2((peak + shift) * binHz / 440));
        }
        f.pitch.push_back(midi);
    }

private:
    FftPtr fft_;
    std::vector<float> window_, frame_, comp_, norm_;
};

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
        // At least two of the three frames must hold a tone; otherwise the onset keeps the pitch
        // and sustain it was made with.
        if (first.size() < 2) continue;
        std::sort(first.begin(), first.end());
        // The median, so one stray frame among three does not decide; of two values it takes the
        // higher.
        on.pitch = first[first.size() / 2];
        // The tone holds while the tracker stays on it; a brief dropout (a drum hit over it) is
        // forgiven, a new note is not.
        size_t f = f0, lastOn = f0;
        int dropout = 0;
        for (; f < pitch.size(); ++f) {
            // Within 0.6 of a semitone is the same tone: from 60, a frame at 60.5 holds it and one
            // at 61 ends it. Up to three toneless frames in a row are bridged and the fourth ends
            // the tone, but `lastOn` stays at the last frame really heard, so a trailing gap adds
            // nothing to the sustain.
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

// Moving average over `half` frames to each side. Running sums make the cost independent of the
// width, and near the ends the divisor shrinks to the frames that exist: with `half` 2, frame 0
// averages three values and a middle frame five.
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
    // Four seconds are compared on each side of a frame; a song under about sixteen seconds gets
    // no sections.
    if (n < 4 * w) return {};
    std::vector<float> logBright(n);
    // The floor of 50 Hz keeps silent frames, whose brightness is 0, from becoming minus infinity.
    // The log makes an octave count the same at any height.
    for (size_t i = 0; i < n; ++i) logBright[i] = std::log2(std::max(brightness[i], 50.f));
    auto spread = [](const std::vector<float>& v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        double var = 0;
        for (float x : v) var += (x - mean) * (x - mean);
        // The floor keeps a song of constant level from dividing by zero below.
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
        // Mean after minus mean before, in spreads: a 6 dB rise in a song whose spread is 5 dB
        // gives 1.2, twice the 0.6 a section needs.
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
        // Of two peaks closer than eight seconds the earlier stays, even if the later is stronger.
        // This also drops repeats where neighbouring frames tie for the maximum.
        if (!out.empty() && i - last < minGap) continue;
        if (out.empty() && i < minGap / 2) continue;
        out.push_back(static_cast<double>(i) * fs);
        last = i;
    }
    return out;
}

// A peak is a smoothed frame at least 3 dB above the song's median, the highest within a quarter
// second to each side, and half a second or more after the previous one.
std::vector<double> FindEnergyPeaks(const std::vector<float>& energyDb) {
    const double fs = Analysis::kFrameSeconds;
    const std::vector<float> e = Smooth(energyDb, 2);
    std::vector<float> sorted = e;
    if (sorted.empty()) return {};
    // Only the middle element is put in its place, which is cheaper than a full sort; it works on
    // a copy because `e` must stay in time order.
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

// Onsets a second over the stretches where the song plays (frames within 30 dB of its loud level).
double OnsetRate(const std::vector<Onset>& onsets, const std::vector<float>& energyDb) {
    if (energyDb.empty()) return 0;
    std::vector<float> sorted = energyDb;
    // The loud level is the 90th percentile rather than the maximum, so a single crash does not
    // set it.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() * 9 / 10),
                     sorted.end());
    const float loud = sorted[sorted.size() * 9 / 10];
    size_t playing = 0;
    for (float e : energyDb) playing += e > loud - 30 ? 1 : 0;
    size_t strong = 0;
    // The 0.1 is a share of the strongest onset, so strengths must already be scaled as Finish
    // does before calling this.
    for (const Onset& o : onsets) strong += o.strength >= 0.1f ? 1 : 0;
    const double seconds = static_cast<double>(playing) * Analysis::kFrameSeconds;
    return seconds > 1 ? static_cast<double>(strong) / seconds : 0;
}

}  // namespace

// All the `At` counters and `base` are absolute sample positions from the start of the song, and
// mono[0] is sample `base`. They stay valid when old samples are erased.
struct Analyser::State {
    Options o;
    float level = 0.5f;
    OnsetPtr onset;
    TempoPtr tempo;
    DetectionFunction df{QmConfig()};
    FrameMeter meter;
    Analysis a;
    Frames frames;
    std::vector<double> dfValues;
    // Mono samples from `base` on; each listener has read up to its own position.
    std::vector<float> mono;
    size_t base = 0, onsetAt = 0, tempoAt = 0, dfAt = 0, frameAt = 0, total = 0;
    std::vector<double> dfFrame = std::vector<double>(kDfWindow);

    State(const Options& options, float levelDb)
        : o(options),
          level(std::pow(10.f, levelDb / 20.f) * 0.5f),
          onset(new_aubio_onset(options.onsetMethod.c_str(), kOnsetWindow, kOnsetHop, kRate)),
          tempo(new_aubio_tempo("default", kTempoWindow, kTempoHop, kRate)) {
        if (onset) {
            aubio_onset_set_minioi_s(onset.get(), static_cast<smpl_t>(o.minOnsetGap));
            if (o.onsetThreshold > 0) aubio_onset_set_threshold(onset.get(), o.onsetThreshold);
        }
    }

    // The pointer holds only until `mono` is next resized or trimmed.
    float* At(size_t absolute) { return mono.data() + (absolute - base); }

    // Runs each listener as far as whole blocks allow and leaves the rest for the next call, so
    // results do not depend on how the song was cut up. The aubio trackers take one hop at a time
    // and remember earlier samples themselves; the other two need their full overlapping window in
    // `mono`.
    void Listen() {
        const size_t end = base + mono.size();
        float flag = 0;
        fvec_t out{1, &flag};
        for (; onset && onsetAt + kOnsetHop <= end; onsetAt += kOnsetHop) {
            fvec_t in{kOnsetHop, At(onsetAt)};
            aubio_onset_do(onset.get(), &in, &out);
            if (flag != 0)
                a.onsets.push_back({std::max(0.0, static_cast<double>(aubio_onset_get_last_s(onset.get()))),
                                    aubio_onset_get_descriptor(onset.get()), 0, 0});
        }
        for (; tempo && tempoAt + kTempoHop <= end; tempoAt += kTempoHop) {
            fvec_t in{kTempoHop, At(tempoAt)};
            aubio_tempo_do(tempo.get(), &in, &out);
            if (flag != 0) a.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
        }
        for (; dfAt + kDfWindow <= end; dfAt += kDfStep) {
            const float* m = At(dfAt);
            for (unsigned i = 0; i < kDfWindow; ++i) dfFrame[i] = m[i];
            dfValues.push_back(df.processTimeDomain(dfFrame.data()));
        }
        for (; meter.ok() && frameAt + kFrameWindow <= end; frameAt += kFrameHop)
            meter.Measure(At(frameAt), frames);
        // What every listener is done with goes.
        const size_t keep = std::min({onsetAt, tempoAt, dfAt, frameAt});
        if (keep > base) {
            mono.erase(mono.begin(), mono.begin() + static_cast<long>(keep - base));
            base = keep;
        }
    }
};

Analyser::Analyser(const Options& options, float levelDb) : s_(std::make_unique<State>(options, levelDb)) {}

Analyser::~Analyser() = default;

// Takes interleaved pairs in pieces of any length, but each piece must begin on a left sample.
void Analyser::Add(std::span<const float> stereo) {
    State& s = *s_;
    const size_t frames = stereo.size() / 2;
    s.total += frames;
    const size_t at = s.mono.size();
    s.mono.resize(at + frames);
    for (size_t i = 0; i < frames; ++i) s.mono[at + i] = (stereo[i * 2] + stereo[i * 2 + 1]) * s.level;
    s.Listen();
}

Analysis Analyser::Finish() {
    State& s = *s_;
    Analysis a = std::move(s.a);
    a.duration = static_cast<double>(s.total) / kRate;
    if (s.total < kFrameWindow || !s.onset || !s.tempo) return a;
    float strongest = 0;
    // Strengths are scaled so the strongest onset is 1, which makes later thresholds independent
    // of the onset method's own units.
    for (const Onset& on : a.onsets) strongest = std::max(strongest, on.strength);
    if (strongest > 0)
        for (Onset& on : a.onsets) on.strength /= strongest;

    TempoEvidence e;
    // This points into `a`, so the onsets must stay put until ChooseTempo returns.
    e.onsets = &a.onsets;
    e.aubioBeats = std::move(a.beats);
    e.dfHopSeconds = static_cast<double>(kDfStep) / kRate;
    // Must run before the next line moves the detection values away.
    e.qmBeats = QmBeats(s.dfValues, e.dfHopSeconds);
    e.df = std::move(s.dfValues);
    e.duration = a.duration;
    TempoChoice t = ChooseTempo(e);
    a.bpm = t.bpm;
    a.beats = std::move(t.beats);
    a.beatRegularity = t.regularity;
    a.aubioBpm = t.aubioBpm;
    a.qmBpm = t.qmBpm;
    // Below half regularity no tempo is claimed, yet the beats stay in the result.
    if (a.beatRegularity < 0.5f) a.bpm = 0;

    // The frame vectors are read by these four steps and only then moved into the result.
    ToneOfOnsets(a, s.frames.pitch);
    a.sections = FindSections(s.frames.energyDb, s.frames.brightness);
    a.energyPeaks = FindEnergyPeaks(s.frames.energyDb);
    a.onsetRate = OnsetRate(a.onsets, s.frames.energyDb);
    a.energyDb = std::move(s.frames.energyDb);
    a.brightness = std::move(s.frames.brightness);
    return a;
}

const std::vector<std::string>& OnsetMethods() {
    static const std::vector<std::string> methods = {"energy",   "hfc", "complex", "phase",   "wphase",
                                                     "specdiff", "kl",  "mkl",     "specflux"};
    return methods;
}

float GainWithin(float lufs, float targetLufs, float truePeakDb, float ceilingDb) {
    // The smaller gain wins: from -20 to -14 LUFS asks for +6 dB, but a true peak of -3 under a
    // ceiling of -1 allows +2, so the answer is 2.
    return std::min(targetLufs - lufs, ceilingDb - truePeakDb);
}

Analysis Analyse(std::span<const float> stereo, const Options& o) {
    Analysis a;
    a.duration = static_cast<double>(stereo.size() / 2) / kRate;
    if (stereo.size() / 2 < kFrameWindow) return a;
    LoudnessMeter meter;
    meter.Add(stereo);
    a.loudnessLufs = meter.lufs();
    a.peak = meter.samplePeak();
    if (o.progress) o.progress(0.05f);
    if (a.silent()) return a;
    a.gainDb = std::clamp(GainWithin(a.loudnessLufs, o.targetLufs, meter.truePeakDb()), -30.f, 30.f);

    // The listeners get the full gain to the target, not the peak-limited gainDb: their samples
    // are floats that are never played, so passing 1 does no harm, and songs are heard at a like
    // loudness.
    Analyser analyser(o, o.targetLufs - a.loudnessLufs);
    // One second of interleaved stereo. It is even, so every piece starts on a left sample, and it
    // sets how often cancelling is noticed.
    constexpr size_t kPiece = 44100 * 2;
    for (size_t at = 0; at < stereo.size(); at += kPiece) {
        if (o.cancel && o.cancel->load(std::memory_order_relaxed)) {
            a.cancelled = true;
            // A cancelled result carries duration, loudness, peak and gain, but no onsets or
            // beats.
            return a;
        }
        analyser.Add(stereo.subspan(at, std::min(kPiece, stereo.size() - at)));
        if (o.progress) o.progress(0.05f + 0.9f * static_cast<float>(at) / static_cast<float>(stereo.size()));
    }
    Analysis heard = analyser.Finish();
    // Finish builds its own Analysis and knows nothing of the loudness pass, so those values are
    // copied across.
    heard.loudnessLufs = a.loudnessLufs;
    heard.peak = a.peak;
    heard.gainDb = a.gainDb;
    if (o.progress) o.progress(1);
    return heard;
}

}  // namespace engine::analysis
