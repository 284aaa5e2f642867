#include "game/song/GunBeatMapMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/beatmap/eBlockType.h"

namespace {

using engine::analysis::Analysis;
using engine::analysis::Onset;

struct Candidate {
    double time = 0;
    double sustain = 0;
    float pitch = 0;
    float strength = 0;  // of the onset under it; 0 for a point of the beat grid with none
};

constexpr float kStrong = 0.12f;  // of the song's strongest onset

// Blocks a minute of the song each difficulty asks for, whatever its tempo: the band a map must
// stay in, and the rate it aims at within it.
struct Density {
    double least, most, aim;
};
constexpr Density kDensity[4] = {{25, 60, 40}, {50, 110, 78}, {80, 140, 108}, {110, 190, 145}};

const Onset* StrongestNear(const Analysis& a, double t, double reach) {
    auto it = std::lower_bound(a.onsets.begin(), a.onsets.end(), t - reach,
                               [](const Onset& o, double x) { return o.time < x; });
    const Onset* best = nullptr;
    for (; it != a.onsets.end() && it->time <= t + reach; ++it)
        if (it->strength >= kStrong && (!best || it->strength > best->strength)) best = &*it;
    return best;
}

// Strong onsets within `reach` seconds of `t`: few in a passage of strings or pads.
size_t OnsetsAround(const Analysis& a, double t, double reach) {
    auto it = std::lower_bound(a.onsets.begin(), a.onsets.end(), t - reach,
                               [](const Onset& o, double x) { return o.time < x; });
    size_t n = 0;
    for (; it != a.onsets.end() && it->time <= t + reach; ++it) n += it->strength >= kStrong ? 1 : 0;
    return n;
}

float EnergyAt(const Analysis& a, double t) {
    const size_t i = static_cast<size_t>(std::max(0.0, t) / Analysis::kFrameSeconds);
    return i < a.energyDb.size() ? a.energyDb[i] : -100.f;
}

// The level under which the song is not playing: well below its loud half.
float QuietBelow(const Analysis& a) {
    if (a.energyDb.empty()) return -100;
    std::vector<float> e = a.energyDb;
    std::nth_element(e.begin(), e.begin() + static_cast<long>(e.size() / 2), e.end());
    return e[e.size() / 2] - 25;
}

// The beats that start bars: of the four ways to count four, the one whose beats are strongest.
size_t DownbeatPhase(const Analysis& a) {
    size_t phase = 0;
    float best = -1;
    for (size_t p = 0; p < 4; ++p) {
        float sum = 0;
        for (size_t i = p; i < a.beats.size(); i += 4)
            if (const Onset* o = StrongestNear(a, a.beats[i], 0.05)) sum += o->strength;
        if (sum > best) {
            best = sum;
            phase = p;
        }
    }
    return phase;
}

// The beat grid at `perBeat` points a beat (1/4 a bar's downbeats, 1/2 every other beat, 2 eighths,
// 4 sixteenths).
std::vector<double> Grid(const Analysis& a, double perBeat) {
    std::vector<double> grid;
    if (perBeat < 1) {
        const size_t every = static_cast<size_t>(std::lround(1 / perBeat));
        const size_t phase = every == 4 ? DownbeatPhase(a) : DownbeatPhase(a) % every;
        for (size_t i = phase; i < a.beats.size(); i += every) grid.push_back(a.beats[i]);
        return grid;
    }
    const int parts = static_cast<int>(std::lround(perBeat));
    for (size_t i = 0; i < a.beats.size(); ++i) {
        grid.push_back(a.beats[i]);
        if (i + 1 < a.beats.size())
            for (int p = 1; p < parts; ++p)
                grid.push_back(a.beats[i] + (a.beats[i + 1] - a.beats[i]) * p / parts);
    }
    return grid;
}

// The subdivision of the beat whose points come nearest the rate a difficulty aims at.
double PerBeatFor(double bpm, double aim) {
    double best = 1, bestMiss = 1e9;
    for (double perBeat : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double miss = std::abs(std::log(bpm * perBeat / aim));
        if (miss < bestMiss) {
            bestMiss = miss;
            best = perBeat;
        }
    }
    return best;
}

// Blocks stand on what can be heard: a grid point on an onset takes the onset's time; a grid point
// with none is a rest where the music has onsets around it, but where a passage has none to speak
// of (strings, pads) and the song is playing, the block keeps to the beat grid.
std::vector<Candidate> OnTheMusic(const Analysis& a, const std::vector<double>& grid) {
    std::vector<Candidate> out;
    const float quiet = QuietBelow(a);
    const double beat = a.bpm > 0 ? 60 / a.bpm : 0.5;
    for (double t : grid) {
        if (const Onset* o = StrongestNear(a, t, 0.06)) {
            out.push_back({o->time, o->sustain, o->pitch, o->strength});
        } else if (OnsetsAround(a, t, 2 * beat) <= 1 && EnergyAt(a, t) > quiet) {
            out.push_back({t, 0, 0, 0});
        }
    }
    return out;
}

// Without a beat: the song's energy peaks, with points at a steady pace between them where it plays
// on, so the map has the density the difficulty asks for.
std::vector<Candidate> PlainBeat(const Analysis& a, int difficulty) {
    std::vector<Candidate> out;
    for (double t : a.energyPeaks) {
        const Onset* o = StrongestNear(a, t, 0.08);
        out.push_back({o ? o->time : t, o ? o->sustain : 0, o ? o->pitch : 0.f, o ? o->strength : 0.5f});
    }
    const double pace = 60.0 / kDensity[difficulty - 1].aim;
    const float quiet = QuietBelow(a);
    for (double t = 0; t < a.duration; t += pace)
        if (EnergyAt(a, t) > quiet) {
            const Onset* o = StrongestNear(a, t, pace / 3);
            out.push_back({o ? o->time : t, o ? o->sustain : 0, o ? o->pitch : 0.f, 0});
        }
    std::sort(out.begin(), out.end(), [](const Candidate& x, const Candidate& y) { return x.time < y.time; });
    return out;
}

std::vector<Candidate> Candidates(const Analysis& a, int difficulty, bool plainBeat) {
    if (plainBeat || !a.hasBeat()) return PlainBeat(a, difficulty);
    return OnTheMusic(a, Grid(a, PerBeatFor(a.bpm, kDensity[difficulty - 1].aim)));
}

// Candidates at least the difficulty's gap apart, within the play's span.
std::vector<Candidate> Spaced(const std::vector<Candidate>& in, double first, double last, double gap) {
    std::vector<Candidate> out;
    for (const Candidate& c : in) {
        if (c.time < first || c.time > last) continue;
        if (!out.empty() && c.time - out.back().time < gap) {
            // Of two too close, the one on the stronger onset stays.
            if (c.strength > out.back().strength) out.back() = c;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Too many for the band: the weakest go, evenly over the song, until the map fits. Too few: the
// strong onsets between the blocks come in, strongest first.
std::vector<Candidate> WithinBand(std::vector<Candidate> chosen, const Analysis& a, int difficulty,
                                  bool plainBeat, double first, double last, double gap) {
    const Density& band = kDensity[difficulty - 1];
    const double minutes = a.duration / 60;
    const size_t most = static_cast<size_t>(band.most * 0.97 * minutes);
    // Short of the band's floor the map is filled toward most of what the difficulty aims at.
    const size_t least =
        static_cast<size_t>(std::ceil(std::max(band.least * 1.03, band.aim * 0.85) * minutes));
    while (chosen.size() > most && chosen.size() > 2) {
        // In each run of four the weakest goes, so thinning keeps the map's shape.
        std::vector<Candidate> kept;
        for (size_t i = 0; i < chosen.size(); i += 4) {
            const size_t end = std::min(chosen.size(), i + 4);
            size_t weakest = i;
            for (size_t k = i; k < end; ++k)
                if (chosen[k].strength < chosen[weakest].strength) weakest = k;
            for (size_t k = i; k < end; ++k)
                if (k != weakest || end - i < 4) kept.push_back(chosen[k]);
            if (kept.size() + (chosen.size() - end) <= most) {
                kept.insert(kept.end(), chosen.begin() + static_cast<long>(end), chosen.end());
                break;
            }
        }
        if (kept.size() == chosen.size()) break;
        chosen = std::move(kept);
    }
    if (chosen.size() >= least) return chosen;
    std::vector<const Onset*> extra;
    for (const Onset& o : a.onsets)
        if (o.strength >= kStrong && o.time >= first && o.time <= last) extra.push_back(&o);
    std::sort(extra.begin(), extra.end(),
              [](const Onset* x, const Onset* y) { return x->strength > y->strength; });
    for (const Onset* o : extra) {
        if (chosen.size() >= least) break;
        auto at = std::lower_bound(chosen.begin(), chosen.end(), o->time,
                                   [](const Candidate& c, double t) { return c.time < t; });
        const bool roomBefore = at == chosen.begin() || o->time - std::prev(at)->time >= gap;
        const bool roomAfter = at == chosen.end() || at->time - o->time >= gap;
        if (roomBefore && roomAfter) chosen.insert(at, {o->time, o->sustain, o->pitch, o->strength});
    }
    if (chosen.size() >= static_cast<size_t>(std::ceil(band.least * 1.03 * minutes))) return chosen;
    // Still short (a sparse song at a high difficulty): the finer beat grid where the song plays,
    // or without a beat a steady pace just over the difficulty's gap.
    const float quiet = QuietBelow(a);
    std::vector<double> fill;
    if (a.hasBeat() && !plainBeat)
        fill = Grid(a, 4);
    else
        for (double t = first; t < last; t += gap * 1.05) fill.push_back(t);
    for (double t : fill) {
        if (chosen.size() >= least) break;
        if (t < first || t > last || EnergyAt(a, t) <= quiet) continue;
        auto at = std::lower_bound(chosen.begin(), chosen.end(), t,
                                   [](const Candidate& c, double x) { return c.time < x; });
        const bool roomBefore = at == chosen.begin() || t - std::prev(at)->time >= gap;
        const bool roomAfter = at == chosen.end() || at->time - t >= gap;
        if (roomBefore && roomAfter) chosen.insert(at, {t, 0, 0, 0});
    }
    return chosen;
}

// Section index of time `t`: how many section starts lie at or before it.
size_t SectionOf(const Analysis& a, double t) {
    return static_cast<size_t>(std::upper_bound(a.sections.begin(), a.sections.end(), t) -
                               a.sections.begin());
}

// Gold belongs to the loudest part of the song: the loudest stretch of at most 20 s (and a sixth
// of the song), never most of it.
std::pair<double, double> GoldSpan(const Analysis& a) {
    const double fs = Analysis::kFrameSeconds;
    const double length = std::min(20.0, a.duration / 6);
    const size_t w = static_cast<size_t>(length / fs);
    if (w == 0 || a.energyDb.size() <= w) return {0, 0};
    double sum = 0, best = -1e18;
    size_t bestAt = 0;
    for (size_t i = 0; i < a.energyDb.size(); ++i) {
        sum += std::pow(10.0, a.energyDb[i] / 10);
        if (i >= w) sum -= std::pow(10.0, a.energyDb[i - w] / 10);
        if (i + 1 >= w && sum > best) {
            best = sum;
            bestAt = i + 1 - w;
        }
    }
    return {static_cast<double>(bestAt) * fs, static_cast<double>(bestAt + w) * fs};
}

// Turns the plain row nearest to `at` into `type`.
void Mark(std::vector<NodeTableData>& rows, double at, eBlockType type) {
    NodeTableData* best = nullptr;
    for (NodeTableData& r : rows) {
        const auto t = static_cast<eBlockType>(r.type);
        if (t != eBlockType::Normal && t != eBlockType::Short && t != eBlockType::Gold) continue;
        if (!best || std::abs(r.time - at) < std::abs(best->time - at)) best = &r;
    }
    if (best) best->type = static_cast<int32_t>(type);
}

bool IsLong(const NodeTableData& r) {
    return r.type == static_cast<int32_t>(eBlockType::Long);
}

// Across the road: the tune's own range spans it where there is a clear tone; without one, phrases
// answer each other from the two sides, a bar each.
void Place(std::vector<NodeTableData>& rows, const std::vector<Candidate>& chosen, const Analysis& a,
           double beat) {
    std::vector<float> pitches;
    for (const Onset& o : a.onsets)
        if (o.pitch > 0) pitches.push_back(o.pitch);
    std::sort(pitches.begin(), pitches.end());
    const float lo = pitches.empty() ? 0 : pitches[pitches.size() / 20];
    const float hi = pitches.empty() ? 0 : pitches[pitches.size() * 19 / 20];
    bool left = true;
    size_t phrase = static_cast<size_t>(-1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Candidate& c = chosen[i];
        if (c.pitch > 0 && hi > lo) {
            rows[i].x = 0.15f + 0.7f * std::clamp((c.pitch - lo) / (hi - lo), 0.f, 1.f);
            continue;
        }
        const size_t bar = static_cast<size_t>(c.time / (4 * beat));
        if (bar != phrase) {
            phrase = bar;
            left = !left;
        }
        rows[i].x = left ? 0.3f : 0.7f;
    }
}

// Held notes become long blocks: an onset whose tone holds on, or a point of the beat grid in a
// passage without onsets, held until shortly before the next block.
void Holds(std::vector<NodeTableData>& rows, const std::vector<Candidate>& chosen, double beat, double last,
           double gap, std::pair<double, double> gold) {
    const double holdAtLeast = std::max(1.5 * beat, 0.75);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Candidate& c = chosen[i];
        if (c.time >= gold.first && c.time < gold.second) continue;
        const double next = i + 1 < rows.size() ? chosen[i + 1].time : last;
        double end = 0;
        if (c.sustain >= holdAtLeast)
            end = c.time + c.sustain * 0.9;
        else if (c.strength == 0 && next - c.time >= holdAtLeast + gap)
            end = next - gap;
        end = std::min(end, next - gap);
        if (end - c.time < holdAtLeast || end >= last) continue;
        rows[i].type = static_cast<int32_t>(eBlockType::Long);
        rows[i].p = static_cast<float>(end);
    }
}

void GoldRun(std::vector<NodeTableData>& rows, std::pair<double, double> gold) {
    for (NodeTableData& r : rows)
        if (!IsLong(r) && r.time >= gold.first && r.time < gold.second)
            r.type = static_cast<int32_t>(eBlockType::Gold);
}

// Every move within reach: no sweep faster than the difficulty allows.
void WithinReach(std::vector<NodeTableData>& rows, double sweep) {
    for (size_t i = 1; i < rows.size(); ++i) {
        const double since = rows[i].time - (IsLong(rows[i - 1]) ? rows[i - 1].p : rows[i - 1].time);
        const float reach = static_cast<float>(std::max(0.05, sweep * since));
        rows[i].x = std::clamp(rows[i].x, rows[i - 1].x - reach, rows[i - 1].x + reach);
    }
}

// A section's first row changes the scene colour (the opening one keeps the play's colour).
void ColourChanges(std::vector<NodeTableData>& rows, const Analysis& a) {
    for (size_t i = 1; i < rows.size(); ++i)
        if (SectionOf(a, rows[i].time) != SectionOf(a, rows[i - 1].time) && !IsLong(rows[i]))
            rows[i].type = static_cast<int32_t>(eBlockType::ChangeColor);
}

void StarsAndKey(std::vector<NodeTableData>& rows) {
    if (rows.empty()) return;
    const double from = rows.front().time, span = rows.back().time - from;
    for (double f : {0.25, 0.55, 0.85}) Mark(rows, from + span * f, eBlockType::Star);
    Mark(rows, from + span * 0.4, eBlockType::Key);
}

// The last row marks the end of the play; it sits in the song's closing moments.
void Closing(std::vector<NodeTableData>& rows, const Analysis& a, double gap) {
    const double end = std::max(a.duration - 1.5, 0.0);
    const double lastEnd = rows.empty() ? 0 : (IsLong(rows.back()) ? rows.back().p : rows.back().time);
    if (!rows.empty() && lastEnd >= end - gap) return;
    NodeTableData closing;
    closing.type = static_cast<int32_t>(eBlockType::Normal);
    closing.time = static_cast<float>(end);
    closing.x = 0.5f;
    rows.push_back(closing);
}

}  // namespace

double GunBeatMapMaker::MinGap(int difficulty) {
    static const double kGap[] = {0.55, 0.35, 0.25, 0.16};
    return kGap[std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1];
}

double GunBeatMapMaker::MaxSweep(int difficulty) {
    static const double kSweep[] = {1.0, 1.3, 1.6, 2.0};
    return kSweep[std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1];
}

std::pair<double, double> GunBeatMapMaker::Band(int difficulty) {
    const Density& d = kDensity[std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1];
    return {d.least, d.most};
}

std::vector<NodeTableData> GunBeatMapMaker::Make(const Analysis& a, int difficulty, bool plainBeat) {
    difficulty = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty);
    const double first = std::min(2.0, a.duration * 0.2), last = a.duration - 3.0;
    const double gap = MinGap(difficulty);
    const double beat = a.bpm > 0 ? 60.0 / a.bpm : 0.5;
    const auto gold = GoldSpan(a);

    const std::vector<Candidate> chosen =
        WithinBand(Spaced(Candidates(a, difficulty, plainBeat), first, last, gap), a, difficulty, plainBeat,
                   first, last, gap);
    std::vector<NodeTableData> rows(chosen.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].time = static_cast<float>(chosen[i].time);
        rows[i].type = static_cast<int32_t>(eBlockType::Normal);
    }
    Place(rows, chosen, a, beat);
    Holds(rows, chosen, beat, last, gap, gold);
    GoldRun(rows, gold);
    WithinReach(rows, MaxSweep(difficulty));
    ColourChanges(rows, a);
    StarsAndKey(rows);
    Closing(rows, a, gap);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Index = static_cast<int32_t>(i) + 1;
        rows[i].x = std::round(rows[i].x * 1000) / 1000;
        if (!IsLong(rows[i])) rows[i].p = 0;
    }
    return rows;
}

std::string GunBeatMapMaker::ToJson(const std::vector<NodeTableData>& rows) {
    std::string out = "[\n";
    char line[160];
    for (size_t i = 0; i < rows.size(); ++i) {
        const NodeTableData& r = rows[i];
        std::snprintf(line, sizeof line, "{\"Index\":%d,\"type\":%d,\"time\":%.3f,\"x\":%.3f,\"p\":%.3f}%s\n",
                      r.Index, r.type, r.time, r.x, r.p, i + 1 < rows.size() ? "," : "");
        out += line;
    }
    return out + "]\n";
}
