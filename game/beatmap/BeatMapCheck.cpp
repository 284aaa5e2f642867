/*
 * Checks the text of a beat map and returns the problems found, none when it passes. Text that is
 * not an array, or has no rows, gives a single problem with row 0. Otherwise every row is checked
 * field by field and may add several problems, so one pass reports them all. The latest time seen
 * is carried from row to row to check their order.
 */
#include "game/beatmap/BeatMapCheck.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/text/Culture.h"

namespace {

// A number member, or why there is none.
bool Number(const nlohmann::json& row, const char* field, double& out, std::string& why) {
    const auto it = row.find(field);
    if (it == row.end()) {
        why = "missing";
        return false;
    }
    if (!it->is_number()) {
        why = "not a number: " + it->dump();
        return false;
    }
    // Written even when the range check below refuses it: 1e39 is a valid double but exceeds the
    // largest float.
    out = it->get<double>();
    // The play keeps its times and places in single precision.
    if (!std::isfinite(out) || std::abs(out) > std::numeric_limits<float>::max()) {
        why = "not a finite number";
        return false;
    }
    return true;
}

}  // namespace

std::vector<BeatMapProblem> CheckBeatMap(std::string_view json) {
    std::vector<BeatMapProblem> problems;
    // The false turns exceptions off: broken text comes back as a discarded value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return {{0, "", "not a JSON array"}};
    if (doc.empty()) return {{0, "", "no rows: a beat map needs at least the row that ends the song"}};
    double previous = 0;
    int index = 0;
    for (const nlohmann::json& row : doc) {
        ++index;
        // Captures the row counter, which starts at 1. The double named index declared further
        // down is the row's "Index" member and hides the counter from there on.
        auto bad = [&](const char* field, std::string what) {
            problems.push_back({index, field, std::move(what)});
        };
        if (!row.is_object()) {
            bad("", "not an object");
            continue;
        }
        // Number sets this only on failure. "Index" is checked first, so an empty text there means
        // a number was read but is not whole or is too large.
        std::string why;
        double type = 0, time = 0, x = 0, p = 0, index = 0;
        // The entry number names the block: the game reads it as a whole number.
        if (row.contains("Index") && (!Number(row, "Index", index, why) || index != std::floor(index) ||
                                      std::abs(index) > 2147483647.0))
            bad("Index", why.empty() ? "not a whole number" : why);
        if (!Number(row, "type", type, why))
            bad("type", why);
        else if (type != std::floor(type) || type < 1 || type > 7)
            bad("type", engine::text::DoubleToString(type) + " is not a block kind (1..7)");
        const bool timed = Number(row, "time", time, why);
        if (!timed)
            bad("time", why);
        else if (time < 0)
            bad("time", engine::text::DoubleToString(time) + " is before the song starts");
        else if (time < previous)
            bad("time", engine::text::DoubleToString(time) + " comes before the row above it (" +
                            engine::text::DoubleToString(previous) + ")");
        // Keeps the highest time so far: after 5, both 3 and 4 are reported, while a second 5
        // passes.
        if (timed && time >= 0) previous = std::max(previous, time);
        if (!Number(row, "x", x, why))
            bad("x", why);
        else if (x < 0 || x > 1)
            bad("x", engine::text::DoubleToString(x) + " is off the road (0..1)");
        // An unreadable type is still 0 or another value than 3 here, so the end is not asked for.
        // An end equal to the start is reported too.
        if (type == 3) {
            if (!Number(row, "p", p, why))
                bad("p", "a long block needs its end: " + why);
            else if (timed && p <= time)
                bad("p", "a long block ends (" + engine::text::DoubleToString(p) + ") before it starts (" +
                             engine::text::DoubleToString(time) + ")");
        }
    }
    return problems;
}

std::string DescribeBeatMapProblem(const BeatMapProblem& problem) {
    // Row 3 with an x of 1.5 reads "row 3, field x: 1.5 is off the road (0..1)"; row 0 stands for
    // the whole text.
    std::string out = problem.row > 0 ? "row " + std::to_string(problem.row) : std::string("the file");
    if (!problem.field.empty()) out += ", field " + problem.field;
    return out + ": " + problem.what;
}
