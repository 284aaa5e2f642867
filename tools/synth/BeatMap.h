// The beat map that fits a rendered song: rows on the lead's notes (or the kick where the lead
// rests), thinned to the score's difficulty, with long blocks on held notes, colour changes at
// section starts, three stars, one key and gold runs. Written as the JSON array the game's
// beat-map loader reads. Pure computation; any thread.
#pragma once
#include <string>
#include <vector>

#include "tools/synth/Score.h"
#include "tools/synth/Synth.h"

namespace synth {

enum BlockType { kNormal = 1, kShort = 2, kLong = 3, kChangeColor = 4, kStar = 5, kGold = 6, kKey = 7 };

struct MapRow {
    int Index = 0;
    int type = kNormal;
    double time = 0;
    double x = 0.5;
    double p = 0;  // hold end, long rows only
};

std::vector<MapRow> BuildBeatMap(const Score& score, const Song& song);
std::string BeatMapJson(const std::vector<MapRow>& rows);

}  // namespace synth
