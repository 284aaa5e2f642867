/*
 * Turns table text into lines, cells and typed values, and throws TableFormatError when a numeric
 * cell does not convert. ParseTable loads a text by name and hands it to ParseGrid, which splits
 * it with SplitLines and ParseLine and stores the cells as text. The To... converters and the
 * Log... helpers serve the typed parse.
 */
#include "game/table/TableParser.h"

#include <cmath>
#include <limits>

#include "engine/text/Culture.h"
#include "game/base/GunGameLog.h"

namespace {

// Keeps the first quote of each adjacent pair, so a""b becomes a"b and four quotes in a row become
// two.
std::string CollapseQuotes(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
        out.push_back(cell[i]);
        if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
    }
    return out;
}

// The approximate equality the int columns accept a written float under, so "3.0" reads as 3.
bool NearlyEqual(float a, float b) {
    // The tolerance is a millionth of the larger magnitude. The tiny floor matters at zero: the
    // comparison below is strict, so 0 against 0 would fail with a tolerance of 0.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(a - b) < tolerance;
}

}  // namespace

std::vector<std::string_view> TableParser::SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The extra pass at text.size() flushes a last line that has no line break. Empty runs are
        // dropped, so "\r\n" counts as one break and blank lines never become rows.
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

std::vector<std::string_view> TableParser::SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

std::vector<std::string> TableParser::ParseLine(std::string_view line) {
    std::vector<std::string> cells;
    // Dropping empty cells moves later ones left: "a", an empty cell and "b" give b index 1, not
    // 2.
    for (std::string_view cell : SplitCells(line))
        if (!cell.empty()) cells.emplace_back(cell);
    return cells;
}

int32_t TableParser::ToInt32(std::string_view cell) {
    int32_t value = 0;
    // The integer reading goes first because a float cannot hold every int32: 16777217 would come
    // back as 16777216.
    if (engine::text::TryParseInt(cell, value)) return value;
    float f = 0;
    // The bounds keep the cast below in range. As a float the int32 maximum rounds up to
    // 2147483648, so the strict comparison shuts that value out.
    if (engine::text::TryParseFloat(cell, f) && std::isfinite(f) &&
        f > static_cast<float>(std::numeric_limits<int32_t>::min()) - 1.0f &&
        f < static_cast<float>(std::numeric_limits<int32_t>::max())) {
        // "3.0" truncates to 3 and passes; "3.5" is 0.5 away from 3, far over its tolerance, and
        // ends in the throw.
        const float whole = std::trunc(f);
        if (NearlyEqual(whole, f)) return static_cast<int32_t>(whole);
    }
    throw TableFormatError("'" + std::string(cell) + "' is not an Int32");
}

uint8_t TableParser::ToByte(std::string_view cell) {
    int32_t value = 0;
    if (engine::text::TryParseInt(cell, value) && value >= 0 && value <= 255)
        return static_cast<uint8_t>(value);
    throw TableFormatError("'" + std::string(cell) + "' is not a Byte");
}

float TableParser::ToFloat(std::string_view cell) {
    float value = 0;
    if (engine::text::TryParseFloat(cell, value)) return value;
    throw TableFormatError("'" + std::string(cell) + "' is not a Single");
}

double TableParser::ToDouble(std::string_view cell) {
    double value = 0;
    if (engine::text::TryParseDouble(cell, value)) return value;
    throw TableFormatError("'" + std::string(cell) + "' is not a Double");
}

std::string TableParser::ToText(std::string_view cell) {
    std::string text = CollapseQuotes(cell);
    // Doubled quotes are collapsed before the outer pair is stripped: "a ""b""" first becomes "a
    // "b"" and then a "b". A text of two characters or fewer keeps its quotes.
    if (text.size() > 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::optional<TableGrid> TableParser::ParseTable(std::string_view name) {
    const auto text = GunResourceManager::Instance()->LoadText("Tables/" + std::string(name));
    if (!text) return std::nullopt;
    return ParseGrid(*text);
}

std::optional<TableGrid> TableParser::ParseGrid(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() <= 2) return std::nullopt;
    // The width is the second line's count of non-empty cells plus one spare column. Five lines
    // whose second has 3 such cells make a grid of 4 columns and 4 rows, as the first line is left
    // out.
    const int columns = static_cast<int>(ParseLine(lines[1]).size()) + 1;
    TableGrid grid(columns, static_cast<int>(lines.size()) - 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = ParseLine(lines[i]);
        // A line with more cells than the grid has columns keeps the ones that fit.
        const size_t n = std::min(cells.size(), static_cast<size_t>(columns));
        // Cells beyond the end of a short line are never set and stay null, distinct from empty
        // text.
        for (size_t c = 0; c < n; ++c)
            grid.Set(static_cast<int>(c), static_cast<int>(i) - 1, CollapseQuotes(cells[c]));
    }
    return grid;
}

void TableParser::LogTooShort(std::string_view name) {
    GunGameLog::Error("表格文件行数错误，【1】属性名称【2】变量名称【3-...】值：" + std::string(name));
}

void TableParser::LogRowFailure(std::string_view name) {
    GunGameLog::Error("表格文件行数错误：" + std::string(name));
}

void TableParser::LogCellFailure(const std::exception& error, int row, int column, std::string_view field,
                                 std::string_view want, std::string_view cell) {
    GunGameLog::Error(error.what());
    GunGameLog::Error("ParseError: Row={0} Column={1} Name={2} Want={3} Get={4}", row, column, field, want,
                      cell);
}
