/*
 * Maps language values to their names and back through one array, using the value as the index.
 */
#include "game/language/LangEnum.h"

#include <array>

namespace {
// The order must follow the LangEnum values.
constexpr std::array<std::string_view, 16> kNames = {
    "English",  "Arabic", "ChineseSimplified", "ChineseTraditional",
    "French",   "German", "Indonesian",        "Italian",
    "Japanese", "Korean", "Portuguese",        "Russian",
    "Spanish",  "Thai",   "Vietnamese",        "All"};
}

std::string_view LangEnumName(LangEnum lang) {
    const auto i = static_cast<size_t>(lang);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<LangEnum> LangEnumFromName(std::string_view name) {
    // Stops one short of the end, so "All" gives nullopt.
    for (size_t i = 0; i + 1 < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<LangEnum>(i);
    return std::nullopt;
}
