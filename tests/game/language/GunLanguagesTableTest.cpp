#include "game/language/GunLanguagesTable.h"

#include <cstdlib>

#include "engine/messages/Messages.h"
#include "engine/store/SettingsStore.h"
#include "tests/game/language/LanguageFixture.h"

using lang_test::LanguageTest;
using lang_test::PutTable;
using lang_test::U8;

namespace {

TEST_F(LanguageTest, ListsLanguagesInColumnOrderWithTheirOwnNames) {
    auto* t = Load("English");
    EXPECT_EQ(t->SupportedList(), (std::vector<std::string>{"English", "French", "German", "Arabic"}));
    EXPECT_EQ(t->supportedListShow,
              (std::vector<std::string>{"English", U8(u8"Français"), "Deutsch", U8(u8"العربية")}));
    EXPECT_TRUE(log_.Contains("[DEBUG]--Language Manager Construct"));
}

struct ChoiceCase {
    const char* langID;
    const char* stored;  // the "Language" setting
    const char* device;  // the session locale
    const char* expectedHello;
};

class LanguageChoice : public LanguageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, LoadsTheColumnOfTheChosenLanguage) {
    const auto& c = GetParam();
    ::setenv("LANGUAGE", c.device, 1);
    engine::SettingsStore::Current().SetString("Language", c.stored);
    auto* t = Load(c.langID);
    EXPECT_EQ(t->Name("hello"), U8(reinterpret_cast<const char8_t*>(c.expectedHello)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(ChoiceCase{"French", "German", "de_DE", "Bonjour"},  // the id asked for wins
                      ChoiceCase{"", "German", "fr_FR", "Hallo"},          // then the stored choice
                      ChoiceCase{"", "", "fr_CA.UTF-8", "Bonjour"},        // then the device
                      ChoiceCase{"", "Klingon", "fr_FR", "Hello"},   // a stored language gone from the table
                      ChoiceCase{"Japanese", "", "en_US", "Hello"},  // a language the table lacks
                      ChoiceCase{"", "", "ja_JP", "Hello"}));        // a device language the table lacks

TEST_F(LanguageTest, ThePlayersChoiceComesFromTheInstalledSource) {
    engine::SettingsStore::Current().SetString("Language", "French");
    GunLanguagesTable::SetChosenLanguageSource([] { return std::string("German"); });
    EXPECT_EQ(Load("")->Name("hello"), "Hallo");
    EXPECT_EQ(GunLanguagesTable::Instance()->GetLanguageStr(), "Deutsch");
    GunLanguagesTable::SetChosenLanguageSource(nullptr);
}

TEST_F(LanguageTest, LanguageDisplayNameOfTheStoredChoiceOrEmpty) {
    auto* t = Load("English");
    engine::SettingsStore::Current().SetString("Language", "French");
    EXPECT_EQ(t->GetLanguageStr(), U8(u8"Français"));
    engine::SettingsStore::Current().SetString("Language", "Klingon");
    EXPECT_EQ(t->GetLanguageStr(), "");
}

TEST_F(LanguageTest, LookupsBeforeLoadAndForUnknownKeys) {
    PutTable(lang_test::kSmallTable);
    auto* t = GunLanguagesTable::Instance();
    EXPECT_EQ(t->Name("KEY_NAME"), "KEY_NAME");  // nothing loaded yet: the key itself
    t->Initialize("Languages", "English");
    EXPECT_EQ(t->Name("KEY_NAME"), "KEY NAME");
    EXPECT_EQ(t->GetItem("hello"), "Hello");
    EXPECT_EQ(t->Name("language_name"), "English");  // the display-name line is a text line too
}

TEST_F(LanguageTest, CellTextRules) {
    auto* t = Load("German");
    EXPECT_EQ(t->Name("two_lines"), "Erste\nZweite");
    EXPECT_EQ(t->Name("quoted"), "Sag \"hallo\"");
    EXPECT_EQ(t->Name("level_n", 12), "Stufe 12");
    EXPECT_EQ(t->Name("pair", 3, 9), "3 von 9");
}

TEST_F(LanguageTest, DuplicateKeyKeepsTheFirstTextAndSaysSo) {
    auto* t = Load("French");
    EXPECT_EQ(t->Name("dup"), "Premier");
    EXPECT_EQ(log_.Count(U8(u8"[ERROR]--重复：dup")), 1);
}

TEST_F(LanguageTest, MissingTranslationFallsBackToEnglishAndNamesColumnAndRow) {
    auto* t = Load("French");
    // French is column 2; "no_french" is grid row 6 (the identifier line is row 0).
    EXPECT_EQ(t->Name("no_french"), "Only English");
    EXPECT_TRUE(log_.Contains(U8(u8"[ERROR]--第2语种这一行有问题62")));
    // The empty French cell does not shift German: German still reads its own column.
    EXPECT_EQ(Load("German")->Name("no_french"), "Nur Deutsch");
    EXPECT_EQ(t->Name("no_german"), "Still English");
    EXPECT_TRUE(log_.Contains(U8(u8"[ERROR]--第3语种这一行有问题72")));
}

TEST_F(LanguageTest, ArabicTextsAreShapedAndPlaceholdersWithArabicDigitsAreFilled) {
    auto* t = Load("Arabic");
    EXPECT_EQ(t->CurrentLanguage(), "Arabic");
    EXPECT_EQ(t->Name("language_name"), U8(u8"\uFE94\uFEF4\uFE91\uFEAE\uFECC\uFEDF\uFE8D"));
    EXPECT_EQ(t->Name("two_lines"), U8(u8"\uFEFB\n\uFE8F"));
    // "مستوى {٠}" with 7: the number sits at the left end of the drawn line.
    EXPECT_EQ(t->Name("level_n", 7), U8(u8"7 \uFEEF\uFEEE\uFE98\uFEB4\uFEE3"));
    // "{١} ب {٠}": the second argument reads first (rightmost), so it is drawn last.
    EXPECT_EQ(t->Name("pair", 3, 9), U8(u8"3 \uFE8F 9"));
    // Lines Arabic lacks fall back to English, drawn as English.
    EXPECT_EQ(t->Name("no_german"), "Still English");
}

TEST_F(LanguageTest, ReloadRaisesTheEventOnceAndPostsTheMessage) {
    auto* t = Load("English");
    int raised = 0, posted = 0;
    const engine::Object* sender = nullptr;
    int value = -1;
    auto sub = engine::Messages::Subscribe("LanguagleChangeUI", [&](const engine::Message& m) {
        ++posted;
        sender = m.sender;
        value = m.Int(-1);
    });
    t->Initialize("Languages", "French");  // nobody listens to the event: no message either
    EXPECT_EQ(posted, 0);

    auto token = t->OnLanguageChange.Add([&] {
        ++raised;
        EXPECT_EQ(t->Name("hello"), "Hallo");  // handlers see the new texts
    });
    t->Initialize("Languages", "German");
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(sender, t);
    EXPECT_EQ(value, 0);

    token.Reset();
    t->Initialize("Languages", "German");
    EXPECT_EQ(raised, 1);
}

TEST_F(LanguageTest, AHandlerMayRemoveAnotherWhileTheEventIsRaised) {
    auto* t = Load("English");
    int first = 0, second = 0;
    LanguageChangeEvent::Token b;
    auto a = t->OnLanguageChange.Add([&] {
        ++first;
        b.Reset();
    });
    b = t->OnLanguageChange.Add([&] { ++second; });
    t->InitLanguage();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(t->OnLanguageChange.Count(), 1);
}

TEST_F(LanguageTest, MissingOrTooShortTableLeavesReadableKeys) {
    for (const std::string& text : {std::string(), std::string("header\nKey\tEnglish\n")}) {
        auto* t = Load("English", text);
        EXPECT_TRUE(t->SupportedList().empty());
        EXPECT_EQ(t->Name("tap_to_play"), "tap to play");
    }
    EXPECT_EQ(log_.Count("[ERROR]--Language table Languages is missing"), 2);
}

}  // namespace
