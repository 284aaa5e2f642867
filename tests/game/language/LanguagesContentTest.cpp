// The shipped "Languages" table: every language the game is built for, every line translated,
// and every key that code, templates and tables name present.
#include <regex>
#include <set>

#include "game/language/LangEnum.h"
#include "game/language/LanguageGrid.h"
#include "tests/game/language/KeyScan.h"
#include "tests/game/language/LanguageFixture.h"

namespace {

using lang_test::KeyUse;
using lang_test::U8;
namespace fs = std::filesystem;

// Folder of the shipped tables, shared by the tests that load them through the resource manager
// and the ones that read the files directly.
fs::path TablesDir() {
    return testing_support::AssetsDir() / "content" / "tables";
}

class ShippedLanguages : public lang_test::LanguageTest {
protected:
    // Loads the plain tables on each call and then initialises the language table for `lang`, so a
    // test changes language by calling this again. An empty folder fails the test through EXPECT,
    // yet the table is still returned.
    GunLanguagesTable* LoadShipped(std::string_view lang) {
        EXPECT_GT(GunResourceManager::Instance()->LoadPlainTables(TablesDir()), 0);
        auto* t = GunLanguagesTable::Instance();
        t->Initialize("Languages", lang);
        return t;
    }
    // The key strings are copied into a set, so the result stays usable after a later load in
    // another language.
    std::set<std::string> Keys() {
        std::set<std::string> keys;
        for (const auto& [k, v] : LoadShipped("English")->GetAllItem()) keys.insert(k);
        return keys;
    }
};

TEST_F(ShippedLanguages, ListsEveryLanguageOfTheGameInItsOwnName) {
    auto* t = LoadShipped("English");
    // ASSERT, since the loop below indexes the list up to 14 and must not run past a shorter one.
    ASSERT_EQ(t->SupportedList().size(), 15u);
    for (int i = 0; i < 15; ++i) {
        // The list must follow the enum's numeric order: entry i is the name of enum value i.
        EXPECT_EQ(t->SupportedList()[static_cast<size_t>(i)], LangEnumName(static_cast<LangEnum>(i)));
        EXPECT_FALSE(t->supportedListShow[static_cast<size_t>(i)].empty());
    }
    EXPECT_EQ(t->supportedListShow[static_cast<size_t>(LangEnum::Arabic)], U8(u8"العربية"));
}

// Every cell filled, no key with stray blanks, and each translation uses the same placeholders
// as the English text, written with ASCII digits: the formatter reads "{0}", and an Arabic-Indic
// "{٠}" would reach the player as it stands.
TEST_F(ShippedLanguages, EveryLineIsTranslatedWithTheSamePlaceholders) {
    // The raw file is parsed as a grid, so each cell can be checked by row and column.
    const std::string text = testing_support::ReadFile(TablesDir() / "Languages.txt");
    const auto grid = LanguageGrid::Parse(text);
    ASSERT_TRUE(grid);
    // std::regex works on bytes here, so an Arabic-Indic digit is matched as its two UTF-8 bytes,
    // D9 and then A0 to A9. It is matched on purpose: if the pattern ignored it, a line with both
    // "{0}" and "{٠}" would pass as if it held "{0}" alone.
    const std::regex placeholder(R"(\{([0-9]|\xD9[\xA0-\xA9])+(?:[:,][^}]*)?\})");
    // A multiset ignores order, because a translation may turn words round, but keeps counts: "{0}
    // {1}" equals "{1} {0}", while "{0} {0}" differs from "{0}". The whole match is stored, so a
    // changed format part counts as a difference too.
    auto placeholders = [&](const std::string& s) {
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator();
             ++it)
            found.insert(it->str());
        return found;
    };
    // One key column and 15 languages.
    EXPECT_EQ(grid->columns(), 16);
    for (int row = 1; row < grid->rows(); ++row) {
        const std::string* key = grid->Cell(0, row);
        // Stops the test on a missing or empty key, because the next line dereferences it and
        // calls front() and back(), which need at least one character.
        ASSERT_TRUE(key && !key->empty()) << "row " << row;
        EXPECT_TRUE(key->front() != ' ' && key->back() != ' ') << "blanks around the key '" << *key << "'";
        const std::string* english = grid->Cell(1, row);
        ASSERT_TRUE(english && !english->empty()) << *key;
        // Column 1 is English, enum value 0, so the language of a column is col - 1: column 2 is
        // enum value 1.
        for (int col = 2; col < 16; ++col) {
            const std::string* cell = grid->Cell(col, row);
            ASSERT_TRUE(cell && !cell->empty())
                << *key << " lacks " << LangEnumName(static_cast<LangEnum>(col - 1));
            EXPECT_EQ(placeholders(*cell), placeholders(*english))
                << *key << " in " << LangEnumName(static_cast<LangEnum>(col - 1));
        }
    }
}

TEST_F(ShippedLanguages, LoadsInEveryLanguageWithoutComplaint) {
    for (int i = 0; i < 15; ++i) {
        auto* t = LoadShipped(LangEnumName(static_cast<LangEnum>(i)));
        EXPECT_EQ(t->CurrentLanguage(), LangEnumName(static_cast<LangEnum>(i)));
    }
    // The log is read once after all the loads, so an error in one language fails the test without
    // naming that language.
    EXPECT_FALSE(log_.Contains("[ERROR]--"));
}

TEST_F(ShippedLanguages, HoldsTheKeysTheGameShows) {
    const auto keys = Keys();
    // A fixed list that does not rely on the scans, so these keys stay covered even if a scan
    // overlooks them.
    for (const char* key :
         {"Ads not ready", "Songs not ready", "Not Enough Diamonds", "Not Enough Coins", "Not Enough Stars",
          "Not Enough Keys", "3 more keys needed", "perfect", "tap_to_play", "unlock_at", "weapon", "gunfire",
          "charm", "lv", "coin_buff", "crosshair_size", "Refresh in:"})
        EXPECT_TRUE(keys.contains(key)) << key;
}

TEST_F(ShippedLanguages, HoldsEveryKeyNamedByCodeTemplatesAndTables) {
    const auto keys = Keys();
    // The three scans are joined into one list; each use keeps its place, so a missing key is
    // reported with where it is named.
    std::vector<KeyUse> uses = lang_test::ScanCode(testing_support::SourceDir() / "game");
    for (auto& u : lang_test::ScanTemplates(testing_support::AssetsDir() / "Resources")) uses.push_back(u);
    for (auto& u : lang_test::ScanTables(TablesDir())) uses.push_back(u);
    for (const auto& use : uses)
        EXPECT_TRUE(keys.contains(use.key)) << '"' << use.key << "\" used in " << use.where;
}

// A label written into a template reaches every language as it stands unless a language key
// drives it; only figures and marks may go without one.
TEST_F(ShippedLanguages, EveryTemplateLabelThatReadsAsWordsHasAKey) {
    // The scan returns just the offending labels, so an empty result passes.
    for (const auto& label : lang_test::ScanUnkeyedLabels(testing_support::AssetsDir() / "Resources"))
        ADD_FAILURE() << '"' << label.key << "\" has no language key: " << label.where;
}

// The scan itself: if it stopped seeing keys, the test above would pass on anything.
TEST(KeyScan, SeesEveryWayCodeAndTemplatesNameAKey) {
    testing_support::TempDir dir;
    // The last two calls must yield nothing: SetName merely ends in "Name", and Name(variable) has
    // no literal to read. The LangKey line checks that escaped quotes are resolved in the key.
    testing_support::WriteFile(dir / "game/a/Layer.cpp", R"(
        GunTipWindow::Show("Ads not ready");
        GunTipWindow::Instance()->Show( "Not Enough Coins" );
        txt->text = GunLanguagesTable::Instance()->Name("perfect", combo);
        auto s = lang.GetItem("weapon");
        label->ChangeKey("gunfire");
        constexpr auto k = LangKey("say \"hi\"");
        go->SetName("not_a_key");
        table->Name(variable);
    )");
    // Label b has a localisation component without a key, so its own text "lv" serves as the key.
    // Label c has no such component and is not a key use.
    testing_support::WriteFile(dir / "Resources/Prefabs/L.json", R"({ "name": "root", "children": [
        { "name": "a", "components": [ { "type": "GunLocalizationText", "key": "tap_to_play" } ] },
        { "name": "b", "components": [ { "type": "Text", "text": "lv" }, { "type": "GunLocalizationText" } ] },
        { "name": "c", "components": [ { "type": "Text", "text": "plain, not localised" } ] } ] })");
    // The empty des cell of row 2 must give no key, and the "\r" of the line ending must not stick
    // to "charm_des_1".
    testing_support::WriteFile(dir / "tables/charmTable.txt",
                               "id\tcolor\tcoinBuff\tdes\r\n1\t1\t1.1\tcharm_des_1\r\n2\t2\t1.2\t\r\n");

    // A multiset, so a key reported twice fails as well as one that is missed.
    std::multiset<std::string> found;
    for (const auto& u : lang_test::ScanCode(dir / "game")) found.insert(u.key);
    for (const auto& u : lang_test::ScanTemplates(dir / "Resources")) found.insert(u.key);
    for (const auto& u : lang_test::ScanTables(dir / "tables")) found.insert(u.key);
    EXPECT_EQ(found,
              (std::multiset<std::string>{"Ads not ready", "Not Enough Coins", "perfect", "weapon", "gunfire",
                                          "say \"hi\"", "tap_to_play", "lv", "charm_des_1"}));

    // "x0 +25 03/03", the multiplication sign and the empty text count as figures, marks or
    // nothing, so they may go without a key.
    testing_support::WriteFile(dir / "Labels/L.json", R"({ "name": "root", "children": [
        { "name": "keyed", "components": [ { "type": "Text", "text": "Play" }, { "type": "GunLocalizationText", "key": "play" } ] },
        { "name": "bare", "components": [ { "type": "Text", "text": "Sell" } ] },
        { "name": "row", "children": [ { "name": "deep", "components": [ { "type": "Text", "text": "Big Reward" } ] } ] },
        { "name": "figures", "components": [ { "type": "Text", "text": "x0 +25 03/03" } ] },
        { "name": "close", "components": [ { "type": "Text", "text": "\u00d7" } ] },
        { "name": "filled", "components": [ { "type": "Text", "text": "" } ] } ] })");
    std::vector<std::string> unkeyed;
    // Keeps what follows the first blank of `where`, the object's path in the template, so the
    // result does not depend on the temporary folder.
    for (const auto& u : lang_test::ScanUnkeyedLabels(dir / "Labels"))
        unkeyed.push_back(u.key + " @" + u.where.substr(u.where.find(' ') + 1));
    EXPECT_EQ(unkeyed, (std::vector<std::string>{"Sell @/root/bare", "Big Reward @/root/row/deep"}));
}

}  // namespace
