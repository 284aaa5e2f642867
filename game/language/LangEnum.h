// The languages the game is built for, with the engine language names the table columns and the
// stored "Language" setting use. Plain values; any thread.
#pragma once
#include <optional>
#include <string_view>

enum class LangEnum : int {
    English = 0,
    Arabic = 1,
    ChineseSimplified = 2,
    ChineseTraditional = 3,
    French = 4,
    German = 5,
    Indonesian = 6,
    Italian = 7,
    Japanese = 8,
    Korean = 9,
    Portuguese = 10,
    Russian = 11,
    Spanish = 12,
    Thai = 13,
    Vietnamese = 14,
    All = 15,
};

// "English", "ChineseSimplified", ...; "All" for All.
std::string_view LangEnumName(LangEnum lang);
// The enumerator whose name is `name` (All excluded: it names no column).
std::optional<LangEnum> LangEnumFromName(std::string_view name);
