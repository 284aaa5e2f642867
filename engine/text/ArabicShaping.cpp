/*
 * Splits text at newlines and rewrites each line for drawing from left to right. Bytes are decoded
 * to code points, FriBidi works out types, levels and joining forms, then shapes and reorders the
 * same buffer, which is encoded again as UTF-8. Each FriBidi step reads arrays filled by earlier
 * ones, so their order is fixed.
 */
#include "engine/text/ArabicShaping.h"

#include <fribidi.h>

#include <vector>

#include "engine/text/Utf8.h"

namespace engine::text {
namespace {

// Strict decoding: overlong forms, surrogates and truncated sequences each give one U+FFFD, so a
// damaged table cell still shows something and never reads past its end.
std::vector<FriBidiChar> DecodeUtf8(std::string_view s) {
    std::vector<FriBidiChar> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        // `min` is the smallest code point that needs this length: C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        uint32_t c = 0, min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) break;
            c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        if (j - i != static_cast<size_t>(extra) + 1 || c < min || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Resumes at the byte that broke the sequence, so E2 82 41 gives one U+FFFD and then
            // "A".
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

std::string ShapeLine(std::vector<FriBidiChar> str) {
    const auto len = static_cast<FriBidiStrIndex>(str.size());
    std::string out;
    if (len == 0) return out;
    std::vector<FriBidiCharType> types(str.size());
    std::vector<FriBidiBracketType> brackets(str.size());
    std::vector<FriBidiLevel> levels(str.size());
    std::vector<FriBidiArabicProp> props(str.size());
    fribidi_get_bidi_types(str.data(), len, types.data());
    fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
    FriBidiParType base = FRIBIDI_PAR_RTL;
    // Zero means failure; the line is then returned unshaped, in logical order.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0) {
        for (FriBidiChar c : str) AppendUtf8(out, c);
        return out;
    }
    fribidi_get_joining_types(str.data(), len, props.data());
    // Joining depends on a letter's neighbours in reading order, so it and the shaping must come
    // before the reorder.
    fribidi_join_arabic(types.data(), len, levels.data(), props.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), len, props.data(), str.data());
    // A failed reorder (out of memory) leaves the shaped text in logical order: still readable.
    if (fribidi_reorder_line(flags, types.data(), len, 0, base, levels.data(), str.data(), nullptr) == 0) {
        out.clear();
    }
    for (FriBidiChar c : str) {
        // A ligature leaves a filler where its second letter was; the renderer would draw it.
        if (c == FRIBIDI_CHAR_FILL) continue;
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string ShapeArabic(std::string_view utf8) {
    std::string out;
    // A basic Arabic letter takes two bytes and its presentation form three, hence the half extra.
    out.reserve(utf8.size() * 3 / 2);
    size_t start = 0;
    for (;;) {
        const size_t nl = utf8.find('\n', start);
        const std::string_view line =
            utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        out += ShapeLine(DecodeUtf8(line));
        // Tested after shaping, so the last line needs no newline, and a trailing newline is kept
        // with an empty line after it.
        if (nl == std::string_view::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

}  // namespace engine::text
