// The language table as a grid of cells [column, row], read from its tab-separated text: the
// first line is a header for people and is skipped, the second line (row 0) names the columns.
// Cells keep their column even when a neighbour is empty, so one missing translation never
// shifts the others into the wrong language. Built by GunLanguagesTable on each load; any thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LanguageGrid {
public:
    // Lines end at LF or CR and empty lines are dropped (CR LF and blank lines are harmless). In
    // every cell two double quotes stand for one. Nothing when the text has fewer than three
    // lines (the header, the identifiers and at least one more).
    static std::optional<LanguageGrid> Parse(std::string_view text);

    // Columns named by the identifier line: up to its last non-empty cell. Cells of later lines
    // beyond that are not part of the grid.
    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(cells_.size()); }
    // The cell, or null when the line ends before that column.
    const std::string* Cell(int column, int row) const;

private:
    int columns_ = 0;
    std::vector<std::vector<std::string>> cells_;  // [row][column], rows may be short
};
