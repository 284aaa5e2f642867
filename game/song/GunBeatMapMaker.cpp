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
};

constexpr float kStrong = 0.12f;  // of the song's strongest onset

const Onset* StrongestNear(const Analysis& a, double t, double reach) {
    auto it = std::lower_bound(a.onsets.begin(), a.onsets.end(), t - reach,
                               [](const Onset& o, double x) { return o.time < x; });
    const Onset* best = nullptr;
    for (; it != a.onsets.end() && it->time <= t + reach; ++it)
        if (it->strength >= kStrong && (!best || it->strength > best->strength)) best = &*it;
    return best;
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

std::vector<Candidate> Candidates(const Analysis& a, int difficulty, bool plainBeat) {
    std::vector<Candidate> out;
    if (plainBeat || !a.hasBeat()) {
        for (double t : a.energyPeaks) out.push_back({t, 0, 0});
        return out;
    }
    if (difficulty >= 4) {
        for (const Onset& o : a.onsets)
            if (o.strength >= kStrong) out.push_back({o.time, o.sustain, o.pitch});
        return out;
    }
    std::vector<double> grid;
    const size_t phase = DownbeatPhase(a);
    for (size_t i = 0; i < a.beats.size(); ++i) {
        if (difficulty == 1 && i % 4 != phase) continue;
        grid.push_back(a.beats[i]);
        if (difficulty == 3 && i + 1 < a.beats.size()) grid.push_back((a.beats[i] + a.beats[i + 1]) / 2);
    }
    std::sort(grid.begin(), grid.end());
    // A block stands on the music: a grid point with no onset under it (a rest) gets none.
    for (double t : grid)
        if (const Onset* o = StrongestNear(a, t, 0.06)) out.push_back({o->time, o->sustain, o->pitch});
    return out;
}

// Section index of time `t`: how many section starts lie at or before it.
size_t SectionOf(const Analysis& a, double t) {
    return static_cast<size_t>(std::upper_bound(a.sections.begin(), a.sections.end(), t) -
                               a.sections.begin());
}

// The section loudest on average, if it is long enough to be a run: gold belongs to the peak.
std::pair<double, double> GoldSpan(const Analysis& a) {
    std::vector<double> starts{0};
    starts.insert(starts.end(), a.sections.begin(), a.sections.end());
    starts.push_back(a.duration);
    double best = -1e9;
    std::pair<double, double> span{0, 0};
    for (size_t s = 0; s + 1 < starts.size(); ++s) {
        const double from = starts[s], to = starts[s + 1];
        if (to - from < 6) continue;
        const size_t lo = static_cast<size_t>(from / Analysis::kFrameSeconds);
        const size_t hi = std::min(a.energyDb.size(), static_cast<size_t>(to / Analysis::kFrameSeconds));
        if (hi <= lo) continue;
        double sum = 0;
        for (size_t i = lo; i < hi; ++i) sum += a.energyDb[i];
        if (sum / static_cast<double>(hi - lo) > best) {
            best = sum / static_cast<double>(hi - lo);
            span = {from, to};
        }
    }
    // A song that is one long section keeps its gold to the loudest ten seconds of it.
    if (starts.size() == 2 && a.duration > 20) span = {a.duration * 0.55, a.duration * 0.55 + 10};
    return span;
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

}  // namespace

double GunBeatMapMaker::MinGap(int difficulty) {
    static const double kGap[] = {0.55, 0.35, 0.25, 0.16};
    return kGap[std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1];
}

double GunBeatMapMaker::MaxSweep(int difficulty) {
    static const double kSweep[] = {1.0, 1.3, 1.6, 2.0};
    return kSweep[std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1];
}

std::vector<NodeTableData> GunBeatMapMaker::Make(const Analysis& a, int difficulty, bool plainBeat) {
    difficulty = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty);
    const double first = std::min(2.0, a.duration * 0.2), last = a.duration - 3.0;
    const double gap = MinGap(difficulty);
    const double beat = a.bpm > 0 ? 60.0 / a.bpm : 0.5;
    const double holdAtLeast = std::max(1.5 * beat, 0.75);
    const auto [goldFrom, goldTo] = GoldSpan(a);

    // The tune's own range, without its odd extremes, spans the road.
    std::vector<float> pitches;
    for (const Onset& o : a.onsets)
        if (o.pitch > 0) pitches.push_back(o.pitch);
    std::sort(pitches.begin(), pitches.end());
    const float lo = pitches.empty() ? 0 : pitches[pitches.size() / 20];
    const float hi = pitches.empty() ? 0 : pitches[pitches.size() * 19 / 20];

    std::vector<NodeTableData> rows;
    std::vector<size_t> rowSection;
    double freeAt = first;
    bool left = true;
    size_t phrase = static_cast<size_t>(-1);
    for (const Candidate& c : Candidates(a, difficulty, plainBeat)) {
        if (c.time < freeAt || c.time > last) continue;
        NodeTableData r;
        r.time = static_cast<float>(c.time);
        if (c.pitch > 0 && hi > lo) {
            r.x = 0.15f + 0.7f * std::clamp((c.pitch - lo) / (hi - lo), 0.f, 1.f);
        } else {
            // No clear tone: phrases answer each other from the two sides of the road, a bar each.
            const size_t bar = static_cast<size_t>(c.time / (4 * beat));
            if (bar != phrase) {
                phrase = bar;
                left = !left;
            }
            r.x = left ? 0.3f : 0.7f;
        }
        const bool gold = c.time >= goldFrom && c.time < goldTo;
        r.type = static_cast<int32_t>(eBlockType::Normal);
        if (c.sustain >= holdAtLeast && !gold && c.time + c.sustain < last) {
            r.type = static_cast<int32_t>(eBlockType::Long);
            r.p = static_cast<float>(c.time + c.sustain * 0.9);
        } else if (gold) {
            r.type = static_cast<int32_t>(eBlockType::Gold);
        }
        freeAt = (r.type == static_cast<int32_t>(eBlockType::Long) ? r.p : r.time) + gap;
        rows.push_back(r);
        rowSection.push_back(SectionOf(a, c.time));
    }

    // Every move within reach: no sweep faster than the difficulty allows.
    const double sweep = MaxSweep(difficulty);
    for (size_t i = 1; i < rows.size(); ++i) {
        const bool wasLong = rows[i - 1].type == static_cast<int32_t>(eBlockType::Long);
        const double since = rows[i].time - (wasLong ? rows[i - 1].p : rows[i - 1].time);
        const float reach = static_cast<float>(std::max(0.05, sweep * since));
        rows[i].x = std::clamp(rows[i].x, rows[i - 1].x - reach, rows[i - 1].x + reach);
    }
    // A section's first row changes the scene colour (the opening one keeps the play's colour).
    for (size_t i = 1; i < rows.size(); ++i)
        if (rowSection[i] != rowSection[i - 1] && rows[i].type != static_cast<int32_t>(eBlockType::Long))
            rows[i].type = static_cast<int32_t>(eBlockType::ChangeColor);
    if (!rows.empty()) {
        const double from = rows.front().time, span = rows.back().time - from;
        for (double f : {0.25, 0.55, 0.85}) Mark(rows, from + span * f, eBlockType::Star);
        Mark(rows, from + span * 0.4, eBlockType::Key);
    }
    // The last row marks the end of the play; it sits in the song's closing moments.
    const double end = std::max(a.duration - 1.5, 0.0);
    if (rows.empty() || rows.back().time < end - gap) {
        NodeTableData closing;
        closing.type = static_cast<int32_t>(eBlockType::Normal);
        closing.time = static_cast<float>(end);
        closing.x = 0.5f;
        rows.push_back(closing);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Index = static_cast<int32_t>(i) + 1;
        rows[i].x = std::round(rows[i].x * 1000) / 1000;
        if (rows[i].type != static_cast<int32_t>(eBlockType::Long)) rows[i].p = 0;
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
