#include "tools/synth/BeatMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {

namespace {

struct Candidate {
    double time, duration;
    int pitch;  // -1 for a kick
    int section;
};

// Shortest gap between two rows, and how far across the road (in road widths per second) the
// player is asked to move, by difficulty: the tutorial is gentlest.
double MinGap(int difficulty) {
    static const double kGap[] = {0.6, 0.55, 0.4, 0.3, 0.22};
    return kGap[std::clamp(difficulty, 0, 4)];
}
double MaxSweep(int difficulty) {
    static const double kSweep[] = {0.6, 1.0, 1.3, 1.6, 2.0};
    return kSweep[std::clamp(difficulty, 0, 4)];
}

std::vector<Candidate> Candidates(const Song& song) {
    std::vector<Candidate> out;
    for (const LeadNote& n : song.lead) out.push_back({n.time, n.duration, n.pitch, n.section});
    size_t si = 0;
    for (double k : song.kicks) {
        while (si + 1 < song.sections.size() && song.sections[si].end <= k) ++si;
        if (!song.sections[si].hasLead) out.push_back({k, 0, -1, static_cast<int>(si)});
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
    return out;
}

// Turns the nearest plain row to `at` into `type`.
void Mark(std::vector<MapRow>& rows, double at, int type) {
    MapRow* best = nullptr;
    for (MapRow& r : rows) {
        if (r.type != kNormal && r.type != kShort) continue;
        if (!best || std::abs(r.time - at) < std::abs(best->time - at)) best = &r;
    }
    if (best) best->type = type;
}

}  // namespace

std::vector<MapRow> BuildBeatMap(const Score& score, const Song& song) {
    const double first = std::min(2.0, song.length * 0.2);
    const double last = song.length - 3.0;
    const double gap = MinGap(score.difficulty);
    const double holdAtLeast = std::max(2 * score.beat(), 0.8);

    int lo = 200, hi = 0;
    for (const LeadNote& n : song.lead) {
        lo = std::min(lo, n.pitch);
        hi = std::max(hi, n.pitch);
    }

    std::vector<MapRow> rows;
    std::vector<int> rowSection;
    double freeAt = first;
    bool kickLeft = true;
    bool lastWasLong = false;  // two holds back to back tire more than they please
    for (const Candidate& c : Candidates(song)) {
        if (c.time < freeAt || c.time > last) continue;
        MapRow r;
        r.time = c.time;
        if (c.pitch >= 0) {
            r.x = hi > lo ? 0.15 + 0.7 * (c.pitch - lo) / static_cast<double>(hi - lo) : 0.5;
        } else {
            r.x = kickLeft ? 0.3 : 0.7;
            kickLeft = !kickLeft;
        }
        const bool gold = song.sections[static_cast<size_t>(c.section)].gold;
        if (c.duration >= holdAtLeast && !gold && !lastWasLong && c.time + c.duration < last) {
            r.type = kLong;
            r.p = c.time + c.duration * 0.9;
        } else if (gold) {
            r.type = kGold;
        } else if (c.duration > 0 && c.duration <= score.step() * 1.01) {
            r.type = kShort;
        }
        lastWasLong = r.type == kLong;
        freeAt = (r.type == kLong ? r.p : r.time) + gap;
        rows.push_back(r);
        rowSection.push_back(c.section);
    }

    // Keep every move within reach: no sweep faster than the difficulty allows.
    const double sweep = MaxSweep(score.difficulty);
    for (size_t i = 1; i < rows.size(); ++i) {
        const double since = rows[i].time - (rows[i - 1].type == kLong ? rows[i - 1].p : rows[i - 1].time);
        const double reach = std::max(0.05, sweep * since);
        rows[i].x = std::clamp(rows[i].x, rows[i - 1].x - reach, rows[i - 1].x + reach);
    }

    // A section's first row changes the scene colour (not the opening one: the play starts in its colour).
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rowSection[i] != rowSection[i - 1]) {
            rows[i].type = kChangeColor;
            rows[i].p = 0;
        }
    }

    if (!rows.empty()) {
        const double span0 = rows.front().time, span = rows.back().time - span0;
        for (double f : {0.25, 0.55, 0.85}) Mark(rows, span0 + span * f, kStar);
        Mark(rows, span0 + span * 0.4, kKey);
    }

    // The last row marks the end; it sits in the closing fade so the play ends with the music.
    const double end = song.length - 1.5;
    if (rows.empty() || rows.back().time < end - gap) rows.push_back({0, kNormal, end, 0.5, 0});

    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Index = static_cast<int>(i) + 1;
        rows[i].x = std::round(rows[i].x * 1000) / 1000;
    }
    return rows;
}

std::string BeatMapJson(const std::vector<MapRow>& rows) {
    std::string out = "[\n";
    char line[160];
    for (size_t i = 0; i < rows.size(); ++i) {
        const MapRow& r = rows[i];
        std::snprintf(line, sizeof line, "{\"Index\":%d,\"type\":%d,\"time\":%.3f,\"x\":%.3f,\"p\":%.3f}%s\n",
                      r.Index, r.type, r.time, r.x, r.p, i + 1 < rows.size() ? "," : "");
        out += line;
    }
    out += "]\n";
    return out;
}

}  // namespace synth
