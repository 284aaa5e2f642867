// Folding case for the song search: each script with case matches in either case, accents kept,
// scripts without case untouched, damaged bytes kept as they are.
#include <gtest/gtest.h>

#include "engine/text/CaseFold.h"

using engine::text::ContainsFolded;
using engine::text::FoldCase;

TEST(CaseFold, EveryCasedScriptOfTheGameFoldsToItsSmallLetters) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Copper SKYLINE", "copper skyline"},
        {"ÉTÉ À PARIS Ç", "été à paris ç"},
        {"Straße STRASSE", "strasse strasse"},
        {"ŁÓDŹ ŻÓŁW", "łódź żółw"},
        {"ĐƯỜNG PHỐ Ơ", "đường phố ơ"},
        {"ΑΣΤΕΡΑΣ Άλφα", "αστερασ άλφα"},
        {"ЁЛКА Москва", "ёлка москва"},
        {"ＡＢＣ", "ａｂｃ"},
        {"東京 ไทย مرحبا 2x", "東京 ไทย مرحبا 2x"},
        {"A\xff"
         "B",
         "a\xff"
         "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << c.in;
}

TEST(CaseFold, ContainsMatchesAnyCaseAndTheEmptyQueryMatchesAll) {
    EXPECT_TRUE(ContainsFolded("Copper Skyline", "SKY"));
    EXPECT_TRUE(ContainsFolded("Rue Calder & The Hum", "calder"));
    EXPECT_TRUE(ContainsFolded("Über Nacht", "über"));
    EXPECT_TRUE(ContainsFolded("Ночной город", "НОЧ"));
    EXPECT_TRUE(ContainsFolded("anything", ""));
    EXPECT_FALSE(ContainsFolded("Copper Skyline", "skyz"));
}
