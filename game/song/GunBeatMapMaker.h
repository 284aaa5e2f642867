// Turns the analysis of a song the player brought (engine/audio/analysis) into a beat map of the
// play's own format: blocks on the strong onsets the difficulty asks for (1 downbeats, 2 beats,
// 3 eighths, 4 every strong onset), long blocks on held notes, a gold run over the most energetic
// section, colour changes where sections begin, three stars spread over the song and one key, and
// lateral positions that follow the tune without asking for a move nobody could make in time.
// Without a beat, a plain map on the song's energy peaks. Pure computation; any thread.
#pragma once
#include <string>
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
};
