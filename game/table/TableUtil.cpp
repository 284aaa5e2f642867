/*
 * Splits list-valued cells and converts their parts. All the helpers go through Split, which keeps
 * empty parts, so a part's position in the result matches its position in the cell.
 */
#include "game/table/TableUtil.h"

#include "engine/text/Culture.h"

// The result has one part more than there are separators, hence never none: "" gives one empty
// part and "a|" gives "a" and "".
std::vector<std::string> TableUtil::Split(std::string_view val, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = val.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(val.substr(start));
            return parts;
        }
        parts.emplace_back(val.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<int> TableUtil::IntArray(std::string_view val) {
    std::vector<int> out;
    for (const std::string& part : Split(val, '|')) {
        int32_t v = 0;
        // A bad part still takes its place as 0, so lists read side by side stay aligned.
        out.push_back(engine::text::TryParseInt(part, v) ? v : 0);
    }
    return out;
}

std::vector<float> TableUtil::FloatArray(std::string_view val) {
    std::vector<float> out;
    for (const std::string& part : Split(val, '|')) {
        float v = 0;
        out.push_back(engine::text::TryParseFloat(part, v) ? v : 0.0f);
    }
    return out;
}

std::vector<std::string> TableUtil::StringArray(std::string_view val) {
    return Split(val, '|');
}

std::string TableUtil::Element(std::string_view val, char separator, int index) {
    if (index < 0) return "";
    std::vector<std::string> parts = Split(val, separator);
    return static_cast<size_t>(index) < parts.size() ? parts[static_cast<size_t>(index)] : "";
}
