// The shaper's output is what the renderer draws letter by letter, so each expectation below is
// the presentation-form sequence worked out by hand from the Arabic joining rules.
#include "engine/text/ArabicShaping.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    std::u8string input;
    std::u8string expected;
};

std::string S(const std::u8string& s) {
    return std::string(s.begin(), s.end());
}

class ArabicShaping : public ::testing::TestWithParam<Case> {};

TEST_P(ArabicShaping, JoinsLettersAndOrdersThemForLeftToRightDrawing) {
    EXPECT_EQ(engine::text::ShapeArabic(S(GetParam().input)), S(GetParam().expected)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    KnownTexts, ArabicShaping,
    ::testing::Values(
        // alef isolated, lam initial, ain medial, reh final | beh initial, yeh medial, teh marbuta final
        Case{"the language's own name", u8"العربية", u8"\uFE94\uFEF4\uFE91\uFEAE\uFECC\uFEDF\uFE8D"},
        Case{"lam-alef becomes one ligature", u8"لا", u8"\uFEFB"},
        Case{"ligature inside a word, no filler left behind", u8"سلام", u8"\uFEE1\uFEFC\uFEB3"},
        Case{"digits keep their order at the line's left end", u8"مستوى 12",
             u8"12 \uFEEF\uFEEE\uFE98\uFEB4\uFEE3"},
        Case{"brackets mirrored so they still enclose", u8"(ب)", u8"(\uFE8F)"},
        Case{"lines shaped one by one and kept in order", u8"ب\nلا", u8"\uFE8F\n\uFEFB"},
        Case{"Latin text alone is left as it is", u8"Level 5", u8"Level 5"}, Case{"empty text", u8"", u8""}));

TEST(ArabicShapingInput, DamagedUtf8BecomesReplacementCharacters) {
    // A lone continuation byte, a truncated three-byte sequence and an overlong slash.
    const std::string damaged =
        "\x80"
        "\xD8"
        "\xB3\xE2\x82"
        "\xC0\xAF";
    const std::string shaped = engine::text::ShapeArabic(damaged);
    EXPECT_NE(shaped.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(shaped.find("\xEF\xBA\xB1"), std::string::npos);  // the seen, isolated (U+FEB1)
    EXPECT_EQ(shaped.find('/'), std::string::npos);
}

}  // namespace
