// Reads the game's tab-separated tables into typed records by matching header names to the
// record's column table (TableField), and reads the raw text grid the language table uses.
// Texts come from the resource manager's table cache. Static; main thread only (the text
// forms, ParseText and ParseGrid, touch nothing shared and may run on any thread).
#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "game/table/TableField.h"

// A cell that does not convert to its column's type. Escaping a table's construction, it is
// caught and logged by the engine at the callback that first touched the table.
class TableFormatError : public engine::ContentError {
public:
    using engine::ContentError::ContentError;
};

// The raw grid: [column, row], row 0 being the file's second line. Cells no line reached are null.
class TableGrid {
public:
    TableGrid(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows) {}
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    const std::optional<std::string>& At(int column, int row) const { return cells_[Index(column, row)]; }
    void Set(int column, int row, std::string cell) { cells_[Index(column, row)] = std::move(cell); }

private:
    size_t Index(int column, int row) const { return static_cast<size_t>(row) * columns_ + column; }
    int columns_;
    int rows_;
    std::vector<std::optional<std::string>> cells_;
};

class TableParser {
public:
    template <class T>
    using PropertyInfos = std::map<int, const TableField<T>*>;

    // "Tables/" + name from the resource manager; nothing when missing or shorter than 3 lines.
    template <class T>
    static std::optional<std::vector<T>> Parse(std::string_view name);
    // The same over a text already at hand; `name` only labels the log lines.
    template <class T>
    static std::optional<std::vector<T>> ParseText(std::string_view text, std::string_view name);

    template <class T>
    static T ParseObject(const std::vector<std::string_view>& lines, int idx,
                         const PropertyInfos<T>& propertyInfos);
    template <class T>
    static PropertyInfos<T> GetPropertyInfos(std::string_view memberLine);
    // Converts one cell into the field; throws TableFormatError when it does not convert.
    template <class T>
    static void ParsePropertyValue(T& obj, const TableField<T>& fieldInfo, std::string_view valueStr);

    static std::optional<TableGrid> ParseTable(std::string_view name);
    static std::optional<TableGrid> ParseGrid(std::string_view text);
    // The line split at tabs with empty cells removed.
    static std::vector<std::string> ParseLine(std::string_view line);

    // Shared pieces of the typed parse, exposed for the templates above.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    static std::vector<std::string_view> SplitCells(std::string_view line);  // empty cells kept
    static int32_t ToInt32(std::string_view cell);
    static uint8_t ToByte(std::string_view cell);
    static float ToFloat(std::string_view cell);
    static double ToDouble(std::string_view cell);
    static std::string ToText(std::string_view cell);
    static void LogTooShort(std::string_view name);
    static void LogRowFailure(std::string_view name);
    static void LogCellFailure(const std::exception& error, int row, int column, std::string_view field,
                               std::string_view want, std::string_view cell);
};

#include "game/table/TableParser.inl"
