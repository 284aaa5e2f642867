#include "engine/text/CaseFold.h"

#include "engine/text/Utf8.h"

namespace engine::text {
namespace {

// One code point from `s` at `i` (advanced past it); -1 for a byte that starts no valid sequence.
long Next(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return -1;
    }
    long c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        c = (c << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

// Blocks where a capital and its small letter sit side by side, the capital first at `parity`.
bool InPairs(long c, long from, long to, long parity) {
    return c >= from && c <= to && (c & 1) == parity;
}

long Lower(long c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1 (not ×)
    if (c == 0x130) return 'i';                    // dotted capital I
    if (InPairs(c, 0x100, 0x137, 0) || InPairs(c, 0x14A, 0x177, 0)) return c + 1;
    if (InPairs(c, 0x139, 0x148, 1) || InPairs(c, 0x179, 0x17E, 1)) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    if (c == 0x1A0 || c == 0x1AF) return c + 1;                 // Vietnamese ơ, ư
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c == 0x3C2) return 0x3C3;                 // final sigma
    if (c >= 0x400 && c <= 0x40F) return c + 80;  // Cyrillic
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (InPairs(c, 0x460, 0x481, 0) || InPairs(c, 0x48A, 0x4BF, 0)) return c + 1;
    if (InPairs(c, 0x1E00, 0x1E95, 0) || InPairs(c, 0x1EA0, 0x1EFF, 0)) return c + 1;  // Vietnamese
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;                                     // full-width Latin
    return c;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const long c = Next(utf8, i);
        if (c < 0) {
            out.append(utf8.substr(start, i - start));
        } else if (c == 0xDF || c == 0x1E9E) {
            out += "ss";
        } else {
            AppendUtf8(out, static_cast<uint32_t>(Lower(c)));
        }
    }
    return out;
}

bool ContainsFolded(std::string_view text, std::string_view query) {
    return FoldCase(text).find(FoldCase(query)) != std::string::npos;
}

}  // namespace engine::text
