/*
 * Fills the placeholders of a format string in one pass. FormatArgs copies plain text, splits each
 * placeholder into index, alignment and specifier, and asks the argument for its text; ToString
 * picks Integer or Real by the argument's kind, and these lean on the culture functions for
 * decimals and groups. String arguments are held as views, so the strings behind them must outlive
 * the call.
 */
#include "engine/text/Format.h"

#include <algorithm>
#include <cstdlib>

#include "engine/text/Culture.h"

namespace engine::text {
namespace {

// Texts come from content, so a runaway number in a placeholder must neither overflow nor pad a
// label with millions of characters: precision stops at 99 (as for decimals), width at 999.
constexpr int kMaxPrecision = 99;
constexpr int kMaxWidth = 999;
constexpr int kMaxIndex = 1 << 20;  // past any argument list

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits as a number, `cap` for anything larger.
int Bounded(std::string_view digits, int cap) {
    int n = 0;
    // Capping at every step keeps the product small: with the largest cap, 1048576, it reaches at
    // most 10485769, well inside an int.
    for (char c : digits) n = std::min(cap, n * 10 + (c - '0'));
    return n;
}

// Splits "N2" into 'N' and 2. A precision of -1 means none was given, so "N" leaves the default to
// the formatter. False for an empty specifier or one with anything but digits after its first
// character; ToString then formats as if there were none.
bool ParseSpec(std::string_view spec, char& letter, int& precision) {
    if (spec.empty()) return false;
    letter = spec[0];
    precision = -1;
    if (spec.size() > 1) {
        const std::string_view digits = spec.substr(1);
        for (char c : digits)
            if (!IsDigit(c)) return false;
        precision = Bounded(digits, kMaxPrecision);
    }
    return true;
}

// ",5" or ",-5" after the index; like atoi, leading blanks and a sign, then the digits there are.
int ParseAlignment(std::string_view text) {
    // A positive result pads on the left, a negative one on the right, and text without digits
    // gives 0, which means no padding.
    size_t i = 0;
    while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const int width = Bounded(text.substr(i, end - i), kMaxWidth);
    return negative ? -width : width;
}

// Sign and magnitude come apart so that one routine serves the full range of both signed and
// unsigned 64-bit arguments.
std::string Integer(int64_t neg, uint64_t magnitude, char letter, int precision) {
    bool negative = neg != 0;
    switch (letter) {
        case 'D':
        case 'd': {
            std::string digits = std::to_string(magnitude);
            // Zeros fill the digits only and the sign is added after, so -5 under "D3" is "-005".
            // The cast to int matters: compared as unsigned, a precision of -1 would look huge.
            if (precision > static_cast<int>(digits.size())) {
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            }
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            static const char* kUpper = "0123456789ABCDEF";
            static const char* kLower = "0123456789abcdef";
            const char* set = letter == 'X' ? kUpper : kLower;
            uint64_t v = negative ? static_cast<uint64_t>(-static_cast<int64_t>(magnitude)) : magnitude;
            std::string digits;
            // Runs at least once, so zero gives "0" and not an empty text.
            do {
                digits.insert(digits.begin(), set[v & 15]);
                v >>= 4;
            } while (v);
            if (precision > static_cast<int>(digits.size())) {
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            }
            return digits;
        }
        default: {
            // Only N and F use the double, which holds integers exactly up to 2^53; other letters,
            // or none, print the integer's own digits.
            double d = static_cast<double>(magnitude) * (negative ? -1 : 1);
            if (letter == 'N' || letter == 'n') return FormatNumber(d, precision < 0 ? 2 : precision);
            if (letter == 'F' || letter == 'f') return FormatFixed(d, precision < 0 ? 2 : precision);
            return (negative ? "-" : "") + std::to_string(magnitude);
        }
    }
}

std::string Real(double value, bool isFloat, char letter, int precision) {
    switch (letter) {
        case 'N':
        case 'n': return FormatNumber(value, precision < 0 ? 2 : precision);
        case 'F':
        case 'f': return FormatFixed(value, precision < 0 ? 2 : precision);
        // The argument was widened to double, and casting back recovers the float's short text:
        // 0.1f prints "0.1" where the double would print "0.10000000149011612".
        default: return isFloat ? FloatToString(static_cast<float>(value)) : DoubleToString(value);
    }
}

}  // namespace

std::string FormatArg::ToString(std::string_view spec) const {
    char letter = 0;
    int precision = -1;
    bool hasSpec = ParseSpec(spec, letter, precision);
    switch (kind_) {
        case Kind::Int: {
            // Negating the smallest int64 directly would overflow, so one is added before and
            // again after: -5 gives 4, then 5.
            uint64_t mag = i_ < 0 ? static_cast<uint64_t>(-(i_ + 1)) + 1 : static_cast<uint64_t>(i_);
            return Integer(i_ < 0 ? 1 : 0, mag, hasSpec ? letter : 0, precision);
        }
        case Kind::UInt: return Integer(0, u_, hasSpec ? letter : 0, precision);
        case Kind::Float: return Real(d_, true, hasSpec ? letter : 0, precision);
        case Kind::Double: return Real(d_, false, hasSpec ? letter : 0, precision);
        case Kind::Bool: return b_ ? "True" : "False";
        case Kind::String: return std::string(s_);
    }
    return {};
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            // A doubled brace gives one; a single one outside a placeholder is kept too.
            if (i + 1 < format.size() && format[i + 1] == '}') ++i;
            out += '}';
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t close = format.find('}', i);
        if (close == std::string_view::npos) {
            // Without a closing brace the rest is copied as written and the scan ends.
            out.append(format.substr(i));
            break;
        }
        std::string_view inner = format.substr(i + 1, close - i - 1);
        std::string_view spec;
        // The specifier is cut off first, so a comma inside it is not taken for an alignment.
        if (size_t colon = inner.find(':'); colon != std::string_view::npos) {
            spec = inner.substr(colon + 1);
            inner = inner.substr(0, colon);
        }
        int align = 0;
        if (size_t comma = inner.find(','); comma != std::string_view::npos) {
            align = ParseAlignment(inner.substr(comma + 1));
            inner = inner.substr(0, comma);
        }
        bool numeric = !inner.empty();
        for (char d : inner)
            if (!IsDigit(d)) numeric = false;
        // An index too long for an int stops at kMaxIndex instead of wrapping round to a real
        // argument.
        const size_t index = numeric ? static_cast<size_t>(Bounded(inner, kMaxIndex)) : 0;
        if (!numeric || index >= args.size()) {
            out.append(format.substr(i, close - i + 1));
        } else {
            std::string text = args[index].ToString(spec);
            size_t width = static_cast<size_t>(std::abs(align));
            if (text.size() < width) {
                // 42 under "{0,5}" gets three blanks before it, under "{0,-5}" three after; longer
                // text is never cut.
                if (align > 0) text.insert(0, width - text.size(), ' ');
                else text.append(width - text.size(), ' ');
            }
            out += text;
        }
        // The loop's own step then passes the closing brace. Inserted text is not scanned, so
        // braces inside an argument stay as they are.
        i = close;
    }
    return out;
}

}  // namespace engine::text
