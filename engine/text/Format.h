// Composite formatting as the game's texts are written: "{0}", "{0}/{1}", "{0:N2}", "{0:D2}",
// "{1:d2}", with "{{" and "}}" for braces and an optional alignment ("{0,5}"). Numbers follow the
// en-US culture: "." for decimals, "," between digit groups. A placeholder naming an argument
// that was not given is left as written. Any thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::text {

class FormatArg {
public:
    enum class Kind { Int, UInt, Float, Double, Bool, String };
    FormatArg(int v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::UInt), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::UInt), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::UInt), u_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(bool v) : kind_(Kind::Bool), b_(v) {}
    FormatArg(const char* v) : kind_(Kind::String), s_(v ? v : "") {}
    FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::String), s_(v) {}

    // The argument's text under a format specifier ("", "N2", "D2", "F1", "X").
    std::string ToString(std::string_view spec) const;

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
        bool b_;
    };
    std::string_view s_;
};

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
    }
}

}  // namespace engine::text
