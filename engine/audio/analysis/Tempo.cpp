#include "engine/audio/analysis/Tempo.h"

#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine::analysis {

namespace {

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

// A tracker's beats placed on the music: each moves onto the strong onset it stands on, if any,
// and the lines through those give the beats between and the exact tempo. The tracker's octave is
// kept (splitting and thinning its beats by how strong they alternate doubled the tempo of most
// real recordings, whose off-beats are as busy as their beats). Returns the share of steady beat
// intervals of the tracker; `bpm` 0 when too few beats stand on the music.
float PlaceBeats(std::vector<double>& beats, const std::vector<Onset>& onsets, double duration, double& bpm) {
    bpm = 0;
    if (beats.size() < 8) return 0;
    std::vector<double> ibi;
    for (size_t i = 1; i < beats.size(); ++i) ibi.push_back(beats[i] - beats[i - 1]);
    const double period = Median(ibi);
    if (period <= 0) return 0;
    size_t steady = 0;
    for (double d : ibi)
        if (std::abs(d - period) <= 0.1 * period || std::abs(d - 2 * period) <= 0.1 * period) ++steady;
    const float regularity = static_cast<float>(steady) / static_cast<float>(ibi.size());
    RefineBeats(beats);
    std::vector<double> chosen = beats;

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
    const double through = BeatsThrough(anchors, SteadiestPeriod(onsets, period), duration, beats);
    if (through <= 0) return 0;
    bpm = 60.0 / through;
    return regularity;
}

// How well beats stand on the music: the mean strength of the onset under each.
double OnTheMusic(const std::vector<double>& beats, const std::vector<Onset>& onsets) {
    if (beats.empty()) return 0;
    double sum = 0;
    for (double b : beats) sum += AccentAt(onsets, b);
    return sum / static_cast<double>(beats.size());
}

// The mean accent of the even and of the odd beats, and of the points halfway between beats.
struct Accents {
    double even = 0, odd = 0, between = 0;
};
Accents AccentsOf(const std::vector<double>& beats, const std::vector<Onset>& onsets) {
    Accents a;
    size_t n[3] = {0, 0, 0};
    for (size_t i = 0; i < beats.size(); ++i) {
        (i % 2 ? a.odd : a.even) += AccentAt(onsets, beats[i]);
        ++n[i % 2];
        if (i + 1 < beats.size()) {
            a.between += AccentAt(onsets, (beats[i] + beats[i + 1]) / 2);
            ++n[2];
        }
    }
    a.even /= static_cast<double>(std::max<size_t>(1, n[0]));
    a.odd /= static_cast<double>(std::max<size_t>(1, n[1]));
    a.between /= static_cast<double>(std::max<size_t>(1, n[2]));
    return a;
}

double RawBpm(const std::vector<double>& beats) {
    std::vector<double> ibi;
    for (size_t i = 1; i < beats.size(); ++i) ibi.push_back(beats[i] - beats[i - 1]);
    const double m = Median(ibi);
    return m > 0 ? 60 / m : 0;
}

// Twice or half the other, within 4 %.
bool OctaveApart(double a, double b) {
    const double r = a / b;
    return std::abs(r - 2) <= 0.08 || std::abs(r - 0.5) <= 0.02;
}

}  // namespace

std::vector<double> QmBeats(const std::vector<double>& df, double hopSeconds) {
    // The tracker's first two values are the detection function settling; it is given the rest.
    if (df.size() < 64) return {};
    const std::vector<double> trimmed(df.begin() + 2, df.end());
    const size_t hop = static_cast<size_t>(std::lround(hopSeconds * 44100));
    TempoTrackV2 tracker(44100, hop);
    std::vector<double> period(trimmed.size()), tempi, beats;
    tracker.calculateBeatPeriod(trimmed, period, tempi, 120.0, false);
    tracker.calculateBeats(trimmed, period, beats, 0.9, 4.0);
    std::vector<double> out;
    for (double b : beats) out.push_back((b + 2) * hopSeconds);
    return out;
}

namespace {

// The tracker's octave, checked against the beat's own pattern. Half of it when its beats
// alternate strong and weak and nothing happens between them (it counts eighths of a slow song);
// twice it when more happens between its beats than on them (it counts every other beat of a fast
// one). Never out of the range players tap in by doing so. Thresholds from bench/music's real
// recordings and bench/import's rendered sweep: busy off-beats (hats, strumming) stay well clear.
void ResolveOctave(TempoChoice& c, const std::vector<Onset>& onsets) {
    if (c.bpm <= 0 || c.beats.size() < 16) return;
    const Accents ac = AccentsOf(c.beats, onsets);
    const double strong = std::max(ac.even, ac.odd), weak = std::min(ac.even, ac.odd),
                 mean = (ac.even + ac.odd) / 2;
    if (strong >= 1.85 * weak && ac.between <= 0.3 * mean && c.bpm / 2 >= 60) {
        std::vector<double> half;
        for (size_t i = ac.even >= ac.odd ? 0 : 1; i < c.beats.size(); i += 2) half.push_back(c.beats[i]);
        c.beats = std::move(half);
        c.bpm /= 2;
    } else if (ac.between >= 1.3 * mean && c.bpm * 2 <= 182) {
        std::vector<double> twice;
        for (size_t i = 0; i < c.beats.size(); ++i) {
            twice.push_back(c.beats[i]);
            if (i + 1 < c.beats.size()) twice.push_back((c.beats[i] + c.beats[i + 1]) / 2);
        }
        c.beats = std::move(twice);
        c.bpm *= 2;
    }
}

}  // namespace

TempoChoice ChooseTempo(const TempoEvidence& e) {
    TempoChoice c;
    c.aubioBpm = RawBpm(e.aubioBeats);
    c.qmBpm = RawBpm(e.qmBeats);
    struct Heard {
        std::vector<double> beats;
        double bpm = 0, onMusic = 0;
        float regularity = 0;
    };
    auto place = [&](const std::vector<double>& raw) {
        Heard h{raw, 0, 0, 0};
        h.regularity = PlaceBeats(h.beats, *e.onsets, e.duration, h.bpm);
        h.onMusic = h.bpm > 0 ? OnTheMusic(h.beats, *e.onsets) : 0;
        return h;
    };
    Heard qm = place(e.qmBeats), aubio = place(e.aubioBeats);
    // The Queen Mary tracker picks the octave a listener taps far more often than aubio's (the
    // evaluation set in bench/music says so: aubio doubles where it errs). Where the two hear
    // different pulses that are not octaves of each other, the one whose beats stand on the
    // stronger onsets is the music's.
    const Heard* pick = &qm;
    if (qm.bpm <= 0 && aubio.bpm > 0) pick = &aubio;
    if (qm.bpm > 0 && aubio.bpm > 0 && std::abs(qm.bpm - aubio.bpm) > 0.04 * qm.bpm &&
        !OctaveApart(aubio.bpm, qm.bpm) && aubio.onMusic > qm.onMusic * 1.1)
        pick = &aubio;
    c.bpm = pick->bpm;
    c.beats = pick->beats;
    c.regularity = pick->regularity;
    ResolveOctave(c, *e.onsets);
    return c;
}

}  // namespace engine::analysis
