/*
 * Encodes code points as UTF-8, decodes them again, and builds a cleaned single line of text on
 * those two steps. CleanLine takes one character at a time from Decode, drops or replaces what may
 * not stay, and writes the rest back with AppendUtf8, so its result holds whole, well-formed
 * characters only. Nothing is kept between calls.
 */
#include "engine/text/Utf8.h"

namespace engine::text {

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte's high bits give the length and each later byte carries six bits: U+00E9
        // becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// The code point of the well-formed character at `s[i]`, and its length; 0 bytes when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included).
uint32_t Decode(std::string_view s, size_t i, size_t& length) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    length = 0;
    if (c < 0x80) {
        length = 1;
        return c;
    }
    size_t n = 0;
    uint32_t cp = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Tested before the later bytes are read, so a sequence cut off by the end of the text counts
    // as malformed.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(k) & 0x3F);
    }
    // `least` is the smallest value that needs this many bytes: C0 AF would give 0x2F, below 0x80,
    // and is refused as overlong.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    length = n;
    return cp;
}

}  // namespace

std::string CleanLine(std::string_view raw, size_t maxBytes) {
    std::string out;
    bool space = false;
    for (size_t i = 0; i < raw.size();) {
        size_t n = 0;
        uint32_t cp = Decode(raw, i, n);
        if (n == 0) {
            cp = 0xFFFD;
            // Skipping a single byte lets a good character right after a broken lead byte survive.
            n = 1;
        }
        i += n;
        const bool blank = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0;
        if (blank) {
            // A blank is only noted here and written before the next kept character, which trims
            // both ends and joins runs.
            space = !out.empty();
            continue;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) continue;
        std::string ch;
        AppendUtf8(ch, cp);
        // The pending space is counted with its character, so a cut never leaves a space at the
        // end: "ab cd" with 3 bytes gives "ab".
        if (out.size() + (space ? 1 : 0) + ch.size() > maxBytes) break;
        if (space) out += ' ';
        space = false;
        out += ch;
    }
    return out;
}

}  // namespace engine::text
