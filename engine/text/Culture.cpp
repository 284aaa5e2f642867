#include "engine/text/Culture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine::text {
namespace {

// Shortest digits and decimal exponent of a value: 1234.5 → ("12345", 3).
template <class T>
bool ShortestDigits(T value, std::string& digits, int& exponent, bool& negative) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    size_t e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e)) {
        if (c != '.') digits += c;
    }
    exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return true;
}

// .NET's general format: fixed notation while the exponent is above -5 and below `limit`.
template <class T>
std::string RoundTrip(T value, int limit) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::string digits;
    int exp = 0;
    bool neg = false;
    if (!ShortestDigits(value, digits, exp, neg)) return "0";
    std::string out = neg ? "-" : "";
    if (exp < -4 || exp >= limit) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return out + eb;
    }
    if (exp < 0) {
        out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else if (static_cast<int>(digits.size()) <= exp + 1) {
        out += digits + std::string(static_cast<size_t>(exp + 1 - static_cast<int>(digits.size())), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(exp + 1)) + "." + digits.substr(static_cast<size_t>(exp + 1));
    }
    return out;
}

// Integer and fraction digits of |value| rounded to `decimals`, halves away from zero, worked on
// the exact binary value.
void RoundedParts(double value, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[1200];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + 40);
    std::string s(buf, r.ptr);
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = s.substr(dot + 1);
    bool up = fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals));
    if (up) {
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
    if (decimals < 0) decimals = 0;
    if (decimals > 99) decimals = 99;
    std::string ip, fp;
    RoundedParts(value, decimals, ip, fp);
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

std::string FloatToString(float value) { return RoundTrip(value, 7); }
std::string DoubleToString(double value) { return RoundTrip(value, 15); }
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
        size_t slash = i < 2 ? text.find('/') : text.size();
        if (slash == std::string_view::npos) return false;
        std::string_view p = text.substr(0, slash);
        if (p.empty() || p.size() > 4) return false;
        auto r = std::from_chars(p.data(), p.data() + p.size(), parts[i]);
        if (r.ec != std::errc() || r.ptr != p.data() + p.size()) return false;
        text = i < 2 ? text.substr(slash + 1) : std::string_view{};
    }
    int m = parts[0], d = parts[1], y = parts[2];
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
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool TryParseInt(std::string_view text, int32_t& out) { return ParseInteger(text, out); }
bool TryParseInt64(std::string_view text, int64_t& out) { return ParseInteger(text, out); }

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
    if (!seenDigit) return false;
    double v = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return false;
    out = v;
    return true;
}

bool TryParseFloat(std::string_view text, float& out) {
    double d = 0;
    if (!TryParseDouble(text, d)) return false;
    if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace engine::text
