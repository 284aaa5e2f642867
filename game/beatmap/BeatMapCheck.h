// The rules every beat map must keep before it is shipped or saved: a JSON array of rows whose
// type is a known block kind, whose times are finite, non-negative and in order, whose x lies on
// the road (0..1) and whose long blocks end after they start. The pack tool and the song importer
// both ask here; pure functions, any thread.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct BeatMapProblem {
    int row = 0;        // 1-based position in the array; 0 for the file as a whole
    std::string field;  // "Index", "type", "time", "x" or "p"; empty for the file or a whole row
    std::string what;
};

// Every problem of the map, in row order; empty when it is fit to play.
std::vector<BeatMapProblem> CheckBeatMap(std::string_view json);
// "row 3, field x: 1.4 is off the road (0..1)"
std::string DescribeBeatMapProblem(const BeatMapProblem& problem);
