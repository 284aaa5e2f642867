/*
 * Cuts tab-separated text into rows of cells and answers lookups by column and row. Parse splits
 * the text into line views, skips the header, takes the column count from the identifier line and
 * copies the cells, so the finished grid does not depend on the input text.
 */
#include "game/language/LanguageGrid.h"

namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The extra step at text.size() closes a last line that has no line break.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

std::string Unquote(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
        out += cell[i];
        // Skips the second quote of a pair: four in a row give two, a lone one stays.
        if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
    }
    return out;
}

std::vector<std::string> SplitCells(std::string_view line, size_t limit) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (cells.size() < limit) {
        const size_t tab = line.find('\t', start);
        cells.push_back(Unquote(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return cells;
}

}  // namespace

std::optional<LanguageGrid> LanguageGrid::Parse(std::string_view text) {
    const auto lines = SplitLines(text);
    if (lines.size() <= 2) return std::nullopt;
    LanguageGrid grid;
    auto ids = SplitCells(lines[1], std::string::npos);
    while (!ids.empty() && ids.back().find_first_not_of(' ') == std::string::npos) ids.pop_back();
    // Trailing blank identifiers are gone by now, so this count can limit the cells of each later
    // line.
    grid.columns_ = static_cast<int>(ids.size());
    grid.cells_.reserve(lines.size() - 1);
    grid.cells_.push_back(std::move(ids));
    for (size_t i = 2; i < lines.size(); ++i)
        grid.cells_.push_back(SplitCells(lines[i], static_cast<size_t>(grid.columns_)));
    return grid;
}

// The pointer refers into cells_, so it is valid only while the grid lives.
const std::string* LanguageGrid::Cell(int column, int row) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_) return nullptr;
    const auto& line = cells_[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < line.size() ? &line[static_cast<size_t>(column)] : nullptr;
}
