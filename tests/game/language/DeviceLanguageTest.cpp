/*
 * Checks how a device locale becomes an engine language name. A parameterised suite feeds locale
 * strings straight to LanguageNameForLocale, and a second fixture runs the whole path: the
 * LANGUAGE variable, the loaded tables, InitLanguage and a looked-up text.
 */
#include "game/language/DeviceLanguage.h"

#include <cstdlib>

#include "tests/game/language/LanguageFixture.h"

namespace {

struct LocaleCase {
    const char* locale;
    const char* language;
};

class DeviceLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DeviceLanguage, LocaleGivesTheEngineLanguageName) {
    EXPECT_EQ(LanguageNameForLocale(GetParam().locale), GetParam().language) << GetParam().locale;
}

// The region picks the Chinese script: zh_TW and zh_HK give Traditional, zh_CN gives Simplified,
// and bare zh stays "Chinese". Codesets and modifiers drop out, the list fr:en yields its first
// entry, and an empty locale counts as English while xx_YY is Unknown.
INSTANTIATE_TEST_SUITE_P(
    Locales, DeviceLanguage,
    ::testing::Values(LocaleCase{"pt_BR.UTF-8", "Portuguese"}, LocaleCase{"zh_TW", "ChineseTraditional"},
                      LocaleCase{"zh_HK.UTF-8", "ChineseTraditional"},
                      LocaleCase{"zh_CN.GB2312", "ChineseSimplified"}, LocaleCase{"zh", "Chinese"},
                      LocaleCase{"C", "English"}, LocaleCase{"POSIX", "English"},
                      LocaleCase{"C.UTF-8", "English"}, LocaleCase{"fr:en", "French"},
                      LocaleCase{"sr_RS@latin", "SerboCroatian"}, LocaleCase{"in_ID", "Indonesian"},
                      LocaleCase{"xx_YY", "Unknown"}, LocaleCase{"", "English"}));

// A device that only says "Chinese" reads the Simplified column.
using DeviceChoice = lang_test::LanguageTest;

TEST_F(DeviceChoice, PlainChineseDeviceReadsSimplifiedChinese) {
    ::setenv("LANGUAGE", "zh", 1);
    GunResourceManager::Instance()->LoadPlainTables(testing_support::AssetsDir() / "content" / "tables");
    auto* t = GunLanguagesTable::Instance();
    t->InitLanguage();
    EXPECT_EQ(t->CurrentLanguage(), "ChineseSimplified");
    EXPECT_EQ(t->Name("play"), lang_test::U8(u8"开始"));
}

}  // namespace
