// Turns the analysis of a song the player brought (engine/audio/analysis) into a beat map of the
// play's own format, in named steps: the beat grid at the subdivision whose rate suits the
// difficulty, blocks on the onsets of that grid (on the grid itself where a passage has no clear
// onsets), spaced and brought within the difficulty's band of blocks a minute whatever the tempo,
// placed across the road after the tune, long blocks on held notes, a gold run over the loudest
// stretch, colour changes where sections begin, three stars spread over the song and one key, and
// no move nobody could make in time. Without a beat, a plain map on the song's energy peaks and a
// steady pace between them, at the same density. Pure computation; any thread.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/analysis/AudioAnalysis.h"
#include "game/beatmap/NodeTableData.h"

class GunBeatMapMaker {
public:
    static constexpr int kMinDifficulty = 1, kMaxDifficulty = 4;

    // `plainBeat` maps the energy peaks even when the song has a beat; without a beat it is the
    // only map there is (an empty result otherwise).
    static std::vector<NodeTableData> Make(const engine::analysis::Analysis& analysis, int difficulty,
                                           bool plainBeat = false);
    // The note file: a JSON array of {"Index","type","time","x","p"}, one row a line.
    static std::string ToJson(const std::vector<NodeTableData>& rows);

    // Shortest time between two blocks, and how far across the road (road widths per second) a
    // move may ask for, by difficulty 1..4.
    static double MinGap(int difficulty);
    static double MaxSweep(int difficulty);
    // Blocks a minute of the song a map of the difficulty holds, least and most.
    static std::pair<double, double> Band(int difficulty);
};
