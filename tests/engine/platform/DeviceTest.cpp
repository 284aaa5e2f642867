// The device language read from the locale environment, and the names of the language enumeration.
#include "engine/platform/Device.h"
#include "tests/support/Harness.h"

namespace {

using engine::platform::SystemLanguage;

TEST(DeviceTest, LocaleNamesMapToLanguages) {
    const std::pair<const char*, SystemLanguage> cases[] = {
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified}, {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh_HK.UTF-8", SystemLanguage::ChineseTraditional}, {"zh", SystemLanguage::Chinese},
        {"de_DE.UTF-8", SystemLanguage::German},            {"pt_BR", SystemLanguage::Portuguese},
        {"ar_EG.UTF-8@euro", SystemLanguage::Arabic},       {"en", SystemLanguage::English},
        {"C", SystemLanguage::Unknown},                     {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},                      {"xx_YY", SystemLanguage::Unknown}};
    for (const auto& [locale, language] : cases) EXPECT_EQ(engine::platform::LanguageFromLocale(locale), language) << locale;
}

TEST(DeviceTest, EnvironmentDecidesUnlessPinned) {
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(engine::platform::DeviceLanguage(), SystemLanguage::Japanese);
    setenv("LC_ALL", "ko_KR", 1);
    EXPECT_EQ(engine::platform::DeviceLanguage(), SystemLanguage::Korean);
    engine::platform::SetDeviceLanguage(SystemLanguage::Thai);
    EXPECT_EQ(engine::platform::DeviceLanguage(), SystemLanguage::Thai);
}

TEST(DeviceTest, EnumeratorNamesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        EXPECT_EQ(engine::platform::SystemLanguageFromName(engine::platform::SystemLanguageName(language)), language);
    }
    EXPECT_FALSE(engine::platform::SystemLanguageFromName("Klingon").has_value());
    EXPECT_GT(engine::platform::SystemMemoryMegabytes(), 0);
}

}  // namespace
