/*
 * Tests LanguageGrid::Parse and Cell on small inline tables. The first line is skipped, the
 * identifier line becomes row 0, and cells are addressed by column, then row. The cases cover line
 * endings, the least number of lines, column positions and doubled quotes.
 */
#include "game/language/LanguageGrid.h"

#include <gtest/gtest.h>

namespace {

// Turns a null cell into visible text, so a missing cell can be told apart from one that is
// present but empty.
std::string CellOr(const LanguageGrid& g, int c, int r, const char* none = "<null>") {
    const std::string* s = g.Cell(c, r);
    return s ? *s : none;
}

TEST(LanguageGrid, LineEndingsAndBlankLinesDoNotMatter) {
    const auto lf = LanguageGrid::Parse("h\nKey\tEnglish\nname\tEnglish\nhi\tHello\n");
    const auto crlf = LanguageGrid::Parse("h\r\nKey\tEnglish\r\n\r\nname\tEnglish\r\nhi\tHello\r\n\r\n\r\n");
    ASSERT_TRUE(lf && crlf);
    ASSERT_EQ(lf->rows(), 3);
    ASSERT_EQ(crlf->rows(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(CellOr(*lf, c, r), CellOr(*crlf, c, r));
    EXPECT_EQ(CellOr(*lf, 1, 2), "Hello");
}

TEST(LanguageGrid, NeedsMoreThanTwoLines) {
    EXPECT_FALSE(LanguageGrid::Parse(""));
    // Blank lines do not count, so two lines remain here and parsing fails; the next case has
    // three and needs no final newline.
    EXPECT_FALSE(LanguageGrid::Parse("header\nKey\tEnglish\n\n\r\n"));
    EXPECT_TRUE(LanguageGrid::Parse("header\nKey\tEnglish\nname\tEnglish"));
}

TEST(LanguageGrid, CellsKeepTheirColumns) {
    const auto g = LanguageGrid::Parse("h\nKey\tA\tB\tC\t\t\nk1\t\tb\nk2\ta\tb\tc\textra\n");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->columns(), 4);       // trailing empty identifiers name no column
    EXPECT_EQ(CellOr(*g, 1, 1), "");  // an empty cell stays where it is
    EXPECT_EQ(CellOr(*g, 2, 1), "b");
    EXPECT_EQ(CellOr(*g, 3, 1), "<null>");  // the line ended before it
    EXPECT_EQ(CellOr(*g, 4, 2), "<null>");  // beyond the named columns
    EXPECT_EQ(CellOr(*g, 0, 9), "<null>");
    EXPECT_EQ(CellOr(*g, -1, 0), "<null>");
}

TEST(LanguageGrid, DoubledQuotesStandForOne) {
    const auto g = LanguageGrid::Parse("h\nKey\tEnglish\nq\t\"\"\"word\"\"\"\nr\t\"\"\n");
    ASSERT_TRUE(g);
    // Quotes are paired from the left: of three in a row the first two become one and the third
    // stays, leaving two on either side of the word.
    EXPECT_EQ(CellOr(*g, 1, 1), "\"\"word\"\"");
    EXPECT_EQ(CellOr(*g, 1, 2), "\"");
}

}  // namespace
