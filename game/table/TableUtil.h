// Splitting of list-valued table cells at "|". Static; any thread.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class TableUtil {
public:
    // A part that is not an integer gives 0: "1||x|4" → 1, 0, 0, 4.
    static std::vector<int> IntArray(std::string_view val);
    static std::vector<float> FloatArray(std::string_view val);
    static std::vector<std::string> StringArray(std::string_view val);
    // Element `index` of `val` split at `separator`, or "" when out of range.
    static std::string Element(std::string_view val, char separator, int index);
    static std::vector<std::string> Split(std::string_view val, char separator);
};
