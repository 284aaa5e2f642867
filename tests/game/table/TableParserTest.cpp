// The table text format: line rules, column matching, cell conversions, quote rules, the key map
// and the error lines a broken table leaves in the log.
#include <locale>

#include "engine/text/Culture.h"
#include "game/table/GunTableManager.h"
#include "game/table/ITableItem.h"
#include "game/table/TableParser.h"
#include "game/table/TableUtil.h"
#include "tests/support/Tables.h"

using testing_support::PutTable;

namespace {

// Parses short texts into typed records and checks each field, including the cells that must be
// refused. Row has a column of each kind under test, and RowTable puts the same record behind
// GunTableManager for the key map, reloading and missing tables. Two kinds of failure are kept
// apart: a text with too few lines gives an empty optional, while a cell that does not fit its
// column throws TableFormatError. The closing tests cover list cells and the untyped grid, which
// has its own rules for empty cells.
enum class Shade { Red = 0, Green = 1, Blue = 2 };

// Accepts an exact name or a number from 0 to 2, so Blue and 2 mean the same while Purple and 3
// are refused. The result is written on success alone.
bool ParseShade(std::string_view cell, int& out) {
    static const std::pair<std::string_view, Shade> names[] = {
        {"Red", Shade::Red}, {"Green", Shade::Green}, {"Blue", Shade::Blue}};
    for (const auto& [n, v] : names)
        if (n == cell) return out = static_cast<int>(v), true;
    int32_t value = 0;
    if (!engine::text::TryParseInt(cell, value) || value < 0 || value > 2) return false;
    out = value;
    return true;
}

struct Row : ITableItem {
    int32_t id = 0;
    uint8_t small = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    // The default is -1 so that a column that was not read can be told from a cell that says 0.
    int32_t fallback = -1;
    Shade shade = Shade::Red;

    int32_t Key() const override { return id; }
    // Ties column names to members. The enumeration has no direct member entry, so it brings a
    // converter and a setter; the name Shade given there is what error lines print as the wanted
    // type.
    static const TableFields<Row>& Fields() {
        static const TableFields<Row> fields = {
            {"id", &Row::id},
            {"small", &Row::small},
            {"ratio", &Row::ratio},
            {"precise", &Row::precise},
            {"label", &Row::label},
            {"fallback", &Row::fallback},
            {"shade", TableEnumMember<Row>{"Shade", &ParseShade,
                                           [](Row& r, int v) { r.shade = static_cast<Shade>(v); }}},
        };
        return fields;
    }
};

// Passes itself to the base as a template argument, so the base can find kTableName and build the
// one Instance() of this class.
class RowTable : public GunTableManager<Row, RowTable> {
public:
    static constexpr const char* kTableName = "rowTable";
};

// For texts that should parse. A refused one is recorded as a failure and gives an empty list, so
// the empty optional is not read.
std::vector<Row> ParseOk(std::string_view text) {
    auto rows = TableParser::ParseText<Row>(text, "rowTable");
    EXPECT_TRUE(rows.has_value());
    return rows.value_or(std::vector<Row>{});
}

class TableParserTest : public testing_support::EngineTest {};

TEST_F(TableParserTest, CrLfAndBlankLinesReadLikePlainLf) {
    const auto lf = ParseOk("id\tlabel\tratio\n1\tone\t0.5\n2\ttwo\t1.5\n");
    // The blank lines before, between and after the records must neither count as records nor be
    // taken for the header.
    const auto crlf = ParseOk("\r\nid\tlabel\tratio\r\n\r\n1\tone\t0.5\r\n2\ttwo\t1.5\r\n\r\n\r\n");
    ASSERT_EQ(crlf.size(), 2u);
    ASSERT_EQ(lf.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(crlf[i].id, lf[i].id);
        EXPECT_EQ(crlf[i].label, lf[i].label);
        EXPECT_FLOAT_EQ(crlf[i].ratio, lf[i].ratio);
    }
}

TEST_F(TableParserTest, AHeaderAndOneRecordIsNotATable) {
    EXPECT_FALSE(TableParser::ParseText<Row>("id\tlabel\n1\tone\n", "rowTable").has_value());
    EXPECT_TRUE(log_.Contains("表格文件行数错误，【1】属性名称【2】变量名称【3-...】值：rowTable"));
    // Header and two records are the least that is accepted, and the last line may end without a
    // line break.
    EXPECT_TRUE(TableParser::ParseText<Row>("id\tlabel\n1\tone\n2\ttwo", "rowTable").has_value());
}

TEST_F(TableParserTest, ColumnsMatchByNameAndShortLinesKeepDefaults) {
    // An empty header cell is dropped before numbering, so "label" describes the second column;
    // "unknown" names no field and is not read.
    const auto rows = ParseOk("id\t\tlabel\tunknown\tfallback\n7\tseven\tx\t3\n8\n9\tnine\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "seven");
    // Without the empty header cell, fallback is the fourth name and reads the fourth cell, 3; the
    // x under unknown is passed over.
    EXPECT_EQ(rows[0].fallback, 3);
    EXPECT_EQ(rows[1].id, 8);
    EXPECT_EQ(rows[1].label, "");
    // The line ends after the id, so the remaining fields keep their defaults.
    EXPECT_EQ(rows[1].fallback, -1);
    EXPECT_EQ(rows[2].fallback, -1);
}

TEST_F(TableParserTest, EmptyCellsKeepTheirPositionAndTheDefault) {
    // Unlike an empty header cell, an empty cell in a record keeps its place: in the first record
    // 5 still belongs to the third column.
    const auto rows = ParseOk("id\tlabel\tfallback\n1\t\t5\n2\tb\t\n");
    EXPECT_EQ(rows[0].label, "");
    EXPECT_EQ(rows[0].fallback, 5);
    EXPECT_EQ(rows[1].fallback, -1);
}

// One cell text and whether an integer column takes it; the value is compared just when ok is
// true.
struct IntCase {
    const char* cell;
    bool ok;
    int32_t value;
};

TEST_F(TableParserTest, IntColumnsTakeWholeNumbersWrittenAsFloats) {
    // What counts is the number, not how it is written: 1e2 is whole and gives 100. 3.5 is refused
    // instead of rounded, and 9e12 is whole but does not fit into 32 bits.
    const IntCase cases[] = {{"3.0", true, 3},   {"-7", true, -7},   {"42", true, 42},
                             {"1e2", true, 100}, {"-2.0", true, -2}, {"3.5", false, 0},
                             {"abc", false, 0},  {"9e12", false, 0}, {"0.1", false, 0}};
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::string text = std::string("id\tfallback\n1\t") + c.cell + "\n2\t0\n";
        if (c.ok) {
            EXPECT_EQ(ParseOk(text)[0].fallback, c.value);
        } else {
            EXPECT_THROW(TableParser::ParseText<Row>(text, "rowTable"), TableFormatError);
        }
    }
}

TEST_F(TableParserTest, ABadCellNamesRowColumnFieldTypeAndText) {
    // The id stands second here although Fields() lists it first, so Column=2 in the message is
    // the position in the text. Row=3 counts the header as row 1.
    EXPECT_THROW(TableParser::ParseText<Row>("label\tid\nx\t1\ny\t3.5\n", "rowTable"), TableFormatError);
    EXPECT_TRUE(log_.Contains("ParseError: Row=3 Column=2 Name=id Want=Int32 Get=3.5"));
    EXPECT_TRUE(log_.Contains("表格文件行数错误：rowTable"));
}

// Number punctuation with comma and point swapped, to expose any conversion that follows the
// global locale.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
};

TEST_F(TableParserTest, FloatCellsUseAPointWhateverTheProcessLocale) {
    // The new locale takes ownership of the facet, so it is not deleted here. The former global
    // locale is kept to be restored after parsing.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const auto rows = ParseOk("id\tratio\tprecise\n1\t0.75\t0.125\n2\t-1.5\t2\n");
    std::locale::global(before);
    EXPECT_FLOAT_EQ(rows[0].ratio, 0.75f);
    EXPECT_DOUBLE_EQ(rows[0].precise, 0.125);
    EXPECT_FLOAT_EQ(rows[1].ratio, -1.5f);
    // The cell is refused as a whole; the leading 0 is not taken as its value.
    EXPECT_THROW(TableParser::ParseText<Row>("id\tratio\n1\t0,7x5\n2\t1\n", "rowTable"), TableFormatError);
}

TEST_F(TableParserTest, ByteAndEnumerationCells) {
    // 255 is the largest value of the byte column, and the enumeration is given once by name and
    // once by number.
    const auto rows = ParseOk("id\tsmall\tshade\n1\t255\tBlue\n2\t0\t1\n");
    EXPECT_EQ(rows[0].small, 255);
    EXPECT_EQ(rows[0].shade, Shade::Blue);
    EXPECT_EQ(rows[1].shade, Shade::Green);
    // 256 does not wrap round to 0 but fails.
    EXPECT_THROW(TableParser::ParseText<Row>("id\tsmall\n1\t256\n2\t0\n", "rowTable"), TableFormatError);
    EXPECT_THROW(TableParser::ParseText<Row>("id\tshade\n1\tPurple\n2\tRed\n", "rowTable"), TableFormatError);
    EXPECT_TRUE(log_.Contains("Want=Shade Get=Purple"));
}

TEST_F(TableParserTest, QuoteRulesOfTextCells) {
    // An outer pair of quotes is removed and a doubled quote becomes one, while a lone opening
    // quote stays. In cells made of quotes alone the pairs are just halved: two give one, and four
    // give two.
    const std::pair<const char*, const char*> cases[] = {{R"("""word""")", R"("word")"},
                                                         {R"("")", R"(")"},
                                                         {R"("quoted")", "quoted"},
                                                         {R"(a""b)", R"(a"b)"},
                                                         {R"("x)", R"("x)"},
                                                         {R"("a")", "a"},
                                                         {"plain", "plain"},
                                                         {R"("")"
                                                          R"("")",
                                                          R"("")"}};
    for (const auto& [cell, expected] : cases) {
        SCOPED_TRACE(cell);
        // The second record is there because a header with one record would not be read as a
        // table.
        EXPECT_EQ(ParseOk(std::string("id\tlabel\n1\t") + cell + "\n2\tx\n")[0].label, expected);
    }
}

TEST_F(TableParserTest, KeyMapSkipsZeroAndTheLaterDuplicateWins) {
    PutTable("rowTable", "id\tlabel\n5\tfirst\n0\tzero\n5\tsecond\n6\tsix\n");
    RowTable table;
    // The list keeps the four records, including key 0 and the first of the two with key 5; just
    // the key map leaves them out.
    EXPECT_EQ(table.GetAllCount(), 4);
    ASSERT_NE(table.GetItem(5), nullptr);
    EXPECT_EQ(table.GetItem(5)->label, "second");
    EXPECT_FALSE(table.ContainsItem(0));
    EXPECT_EQ(table.GetItem(0), nullptr);
    EXPECT_EQ(table.GetItem(6)->label, "six");
}

TEST_F(TableParserTest, ReloadReplacesRecordsAndForgetsVanishedKeys) {
    PutTable("rowTable", "id\tlabel\n1\ta\n2\tb\n3\tc\n");
    RowTable table;
    PutTable("rowTable", "id\tlabel\n9\tx\n3\tnew\n");
    // The new text takes effect with this call; until then the table keeps the records read by its
    // constructor.
    table.Reload();
    EXPECT_EQ(table.GetAllCount(), 2);
    EXPECT_EQ(table.GetItem(3)->label, "new");
    EXPECT_EQ(table.GetItem(1), nullptr);  // would point at a record of the old file
    // A name without a table empties the records instead of keeping the old ones, and the log line
    // puts SongData_ before that name.
    table.Reload("otherTable");
    EXPECT_EQ(table.GetAllCount(), 0);
    EXPECT_TRUE(log_.Contains("Table paser err: SongData_otherTable is null."));
}

TEST_F(TableParserTest, AMissingTableIsEmptyAndLogged) {
    // Building a table without its text does not throw. It stays empty, and lookups give null.
    RowTable table;
    EXPECT_EQ(table.GetAllCount(), 0);
    EXPECT_EQ(table.GetItem(1), nullptr);
    EXPECT_TRUE(log_.Contains("Table paser err: rowTable is null."));
}

TEST_F(TableParserTest, ABadCellFailsTheTablesFirstUseAndALaterUseTriesAgain) {
    PutTable("rowTable", "id\tratio\n1\tnope\n2\t1\n");
    // The exception leaves the constructor, so no instance is kept and the next call builds the
    // table afresh.
    EXPECT_THROW(RowTable::Instance(), TableFormatError);
    PutTable("rowTable", "id\tratio\n1\t0.5\n2\t1\n");
    EXPECT_EQ(RowTable::Instance()->GetAllCount(), 2);
}

TEST_F(TableParserTest, IntArrayFloatArrayStringArray) {
    // An empty or unreadable part becomes 0 and keeps its place, so the 4 stays at index 3.
    EXPECT_EQ(TableUtil::IntArray("1||x|4"), (std::vector<int>{1, 0, 0, 4}));
    EXPECT_EQ(TableUtil::FloatArray("0.5|bad|2"), (std::vector<float>{0.5f, 0.0f, 2.0f}));
    EXPECT_EQ(TableUtil::StringArray("a||b"), (std::vector<std::string>{"a", "", "b"}));
    // Empty text gives a list with one empty element, not an empty list.
    EXPECT_EQ(TableUtil::StringArray(""), (std::vector<std::string>{""}));
}

TEST_F(TableParserTest, GridDropsEmptyCellsAndCollapsesDoubledQuotes) {
    // The first line is a title and does not belong to the grid; row 0 is the line that starts
    // with Key.
    const auto grid = TableParser::ParseGrid(
        "title\r\nKey\tEnglish\tFrench\nName\tEnglish\tFrançais\nhi\t\tsalut\nq\t\"\"x\"\"\n");
    ASSERT_TRUE(grid.has_value());
    // Three header cells and one more give 4.
    EXPECT_EQ(grid->Columns(), 4);  // non-empty cells of the second line, plus one
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(*grid->At(0, 0), "Key");
    // The column comes first and the row second: column 2 of the row Name.
    EXPECT_EQ(*grid->At(2, 1), "Français");
    EXPECT_EQ(*grid->At(1, 2), "salut");  // the empty cell is dropped, "salut" moves left
    EXPECT_FALSE(grid->At(2, 2).has_value());
    EXPECT_EQ(*grid->At(1, 3), "\"x\"");
    // Column 3 lies within Columns(), yet the header row has no cell there. A cell inside the
    // bounds can still be missing and has to be tested.
    EXPECT_FALSE(grid->At(3, 0).has_value());
    // Title and header alone are refused; at least one more line is needed.
    EXPECT_FALSE(TableParser::ParseGrid("a\nb\n").has_value());
}

TEST_F(TableParserTest, GridOfTheResourceCache) {
    PutTable("gridTable", "h\nKey\tEnglish\nk\tv\n");
    const auto grid = TableParser::ParseTable("gridTable");
    ASSERT_TRUE(grid.has_value());
    // Here h is the title line, so row 1 is the record k and column 1 its English text.
    EXPECT_EQ(*grid->At(1, 1), "v");
    EXPECT_FALSE(TableParser::ParseTable("absent").has_value());
}

}  // namespace
