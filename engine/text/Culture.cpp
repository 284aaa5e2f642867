/*
 * Turns numbers and dates into text and back under fixed rules that do not depend on the process
 * locale. Number text takes one of two paths: RoundTrip lays out the shortest digits, while Fixed
 * rounds to a given number of decimals through RoundedParts and may group them. The parsers trim
 * blanks, require the rest of the text to fit the format, and write their output only on success,
 * so a caller's default survives a failed parse.
 */
#include "engine/text/Culture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine::text {
namespace {

// The longest round-trip text: a sign, 17 digits, a point, "E-308".
constexpr size_t kRoundTripMax = 32;

// .NET's general format of the shortest digits that read back as `value`: fixed notation while
// the decimal exponent is above -5 and below `limit`. Written into `out` (no allocation, the
// texts go on labels every frame); returns the length.
template <class T>
size_t RoundTrip(T value, int limit, char (&out)[kRoundTripMax]) {
    size_t n = 0;
    auto put = [&](std::string_view s) {
        std::memcpy(out + n, s.data(), s.size());
        n += s.size();
    };
    auto zeros = [&](int count) {
        for (; count > 0; --count) out[n++] = '0';
    };
    if (std::isnan(value)) return put("NaN"), n;
    if (std::isinf(value)) return put(value > 0 ? "Infinity" : "-Infinity"), n;
    // Zero leaves early, with the sign of negative zero kept.
    if (value == 0) return put(std::signbit(value) ? "-0" : "0"), n;
    // Shortest digits and decimal exponent: 1234.5 -> "12345", 3.
    char sci[64];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return put("0"), n;
    std::string_view s(sci, static_cast<size_t>(r.ptr - sci));
    const bool neg = s.front() == '-';
    if (neg) s.remove_prefix(1);
    const size_t e = s.find('e');
    char digits[kRoundTripMax];
    size_t nd = 0;
    // Collects the digits without the point; trailing zeros then go, but one digit must stay for
    // the layouts below.
    for (char c : s.substr(0, e))
        if (c != '.') digits[nd++] = c;
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    std::string_view ex = s.substr(e + 1);
    const bool expNeg = ex.front() == '-';
    if (ex.front() == '-' || ex.front() == '+') ex.remove_prefix(1);
    int exp = 0;
    std::from_chars(ex.data(), ex.data() + ex.size(), exp);
    if (expNeg) exp = -exp;
    const std::string_view d(digits, nd);
    if (neg) put("-");
    // With a limit of 7, 1234567 (exponent 6) stays fixed and 10000000 (exponent 7) becomes
    // "1E+07"; 0.0001 stays fixed and 0.00001 becomes "1E-05".
    if (exp < -4 || exp >= limit) {
        put(d.substr(0, 1));
        if (nd > 1) put("."), put(d.substr(1));
        put(exp < 0 ? "E-" : "E+");
        const int a = std::abs(exp);
        // The exponent has at least two digits, and a third only from 100 up.
        if (a >= 100) out[n++] = static_cast<char>('0' + a / 100);
        out[n++] = static_cast<char>('0' + a / 10 % 10);
        out[n++] = static_cast<char>('0' + a % 10);
    } else if (exp < 0) {
        put("0.");
        // 0.05 has digit "5" and exponent -2, so one zero goes between the point and the digit.
        zeros(-exp - 1);
        put(d);
    } else if (static_cast<int>(nd) <= exp + 1) {
        put(d);
        // 1200 has digits "12" and exponent 3, so two zeros fill the places up to the units.
        zeros(exp + 1 - static_cast<int>(nd));
    } else {
        // 1234.5 has exponent 3: four digits before the point, the rest after it.
        put(d.substr(0, static_cast<size_t>(exp + 1)));
        put(".");
        put(d.substr(static_cast<size_t>(exp + 1)));
    }
    return n;
}

// Integer and fraction digits of |value| rounded to `decimals`, halves away from zero, worked on
// the exact binary value.
void RoundedParts(double value, int decimals, std::string& intPart, std::string& fracPart) {
    // Large enough that to_chars cannot run out of room: a double has up to 309 integer digits,
    // and Fixed caps `decimals` at 99, which gives 139 fraction digits here.
    char buf[1200];
    // The 40 extra digits keep to_chars from doing the rounding itself; the digit just after the
    // kept ones decides. 2.675 is stored as 2.67499..., so two decimals give 2.67.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + 40);
    std::string s(buf, r.ptr);
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = s.substr(dot + 1);
    bool up = fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals));
    if (up) {
        // Carries through the nines: 9.999 with two decimals turns "99" into "00", then "9" into
        // "0", and a new leading 1 gives 10.00. With no decimals the fraction is empty and the
        // carry goes straight to the integer part.
        int i = static_cast<int>(fp.size()) - 1;
        for (; i >= 0; --i) {
            if (fp[static_cast<size_t>(i)] == '9') {
                fp[static_cast<size_t>(i)] = '0';
            } else {
                fp[static_cast<size_t>(i)]++;
                break;
            }
        }
        if (i < 0) {
            int k = static_cast<int>(ip.size()) - 1;
            for (; k >= 0; --k) {
                if (ip[static_cast<size_t>(k)] == '9') {
                    ip[static_cast<size_t>(k)] = '0';
                } else {
                    ip[static_cast<size_t>(k)]++;
                    break;
                }
            }
            if (k < 0) ip = "1" + ip;
        }
    }
    intPart = ip;
    fracPart = fp;
}

// A comma goes before a digit when the count of digits from it to the end is a multiple of three:
// "1234567" becomes "1,234,567". Expects digits only, without a sign.
std::string Grouped(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<size_t>(i)];
    }
    return out;
}

std::string Fixed(double value, int decimals, bool groups) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // RoundedParts indexes and sizes its buffer by `decimals`, so it must be clamped first.
    if (decimals < 0) decimals = 0;
    if (decimals > 99) decimals = 99;
    std::string ip, fp;
    RoundedParts(value, decimals, ip, fp);
    // A negative value that rounds to nothing loses its sign: -0.001 with two decimals is "0.00".
    bool allZero = ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !allZero) ? "-" : "";
    out += groups ? Grouped(ip) : ip;
    if (decimals > 0) out += "." + fp;
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Floats switch to exponent notation from 1E+07 and doubles from 1E+15, so 12345678 as a float
// reads "1.2345678E+07".
std::string FloatToString(float value) {
    char buf[kRoundTripMax];
    return std::string(buf, RoundTrip(value, 7, buf));
}
std::string DoubleToString(double value) {
    char buf[kRoundTripMax];
    return std::string(buf, RoundTrip(value, 15, buf));
}
void AppendDouble(std::string& out, double value) {
    char buf[kRoundTripMax];
    out.append(buf, RoundTrip(value, 15, buf));
}
std::string FormatNumber(double value, int decimals) { return Fixed(value, decimals, true); }
std::string FormatFixed(double value, int decimals) { return Fixed(value, decimals, false); }

std::string ToShortDateString(DateTime d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d", d.Month(), d.Day(), d.Year());
    return buf;
}

bool TryParseShortDate(std::string_view text, DateTime& out) {
    text = Trim(text);
    if (size_t blank = text.find(' '); blank != std::string_view::npos) text = text.substr(0, blank);
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        // The third part takes all that is left, so a further slash ends up inside it and fails
        // the full-length check below.
        size_t slash = i < 2 ? text.find('/') : text.size();
        if (slash == std::string_view::npos) return false;
        std::string_view p = text.substr(0, slash);
        // Four characters at most also keeps the number far from overflowing an int.
        if (p.empty() || p.size() > 4) return false;
        auto r = std::from_chars(p.data(), p.data() + p.size(), parts[i]);
        if (r.ec != std::errc() || r.ptr != p.data() + p.size()) return false;
        text = i < 2 ? text.substr(slash + 1) : std::string_view{};
    }
    int m = parts[0], d = parts[1], y = parts[2];
    // from_chars accepts a minus sign, so negative parts get this far and are refused here.
    if (m < 1 || m > 12 || d < 1 || y < 1 || y > 9999) return false;
    DateTime candidate = DateTime::FromParts(y, m, d);
    if (candidate.Day() != d) return false;  // 2/30 and the like
    out = candidate;
    return true;
}

template <class T>
static bool ParseInteger(std::string_view text, T& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Refuses values outside T's range and anything after the digits, such as "12a".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool TryParseInt(std::string_view text, int32_t& out) { return ParseInteger(text, out); }
bool TryParseInt64(std::string_view text, int64_t& out) { return ParseInteger(text, out); }

// Builds a copy without group commas and plus signs, which from_chars does not read: "1,234.5e+3"
// becomes "1234.5e3", or 1234500. Group sizes are not checked, so "1,2" reads as 12.
bool TryParseDouble(std::string_view text, double& out) {
    text = Trim(text);
    std::string clean;
    clean.reserve(text.size());
    bool seenDigit = false, seenDot = false, seenExp = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            clean += c;
        } else if (c == ',' && !seenDot && !seenExp && seenDigit) {
            continue;  // digit group separator
        } else if (c == '.' && !seenDot && !seenExp) {
            seenDot = true;
            clean += c;
        } else if ((c == 'e' || c == 'E') && seenDigit && !seenExp) {
            seenExp = true;
            clean += c;
        } else if ((c == '+' || c == '-') && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E')) {
            if (c == '-') clean += c;
        } else {
            return false;
        }
    }
    // Stops texts such as "-" or "." that passed the loop without a digit.
    if (!seenDigit) return false;
    double v = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // An exponent without digits ("1e") stops from_chars before the end, and one too large sets an
    // error; both are refused.
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return false;
    out = v;
    return true;
}

bool TryParseFloat(std::string_view text, float& out) {
    double d = 0;
    if (!TryParseDouble(text, d)) return false;
    // Must come before the cast, which is undefined for a value outside float's range.
    if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace engine::text
