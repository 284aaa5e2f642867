// The engine's language enumeration names and the device facts the profile reads.
#include "engine/platform/Device.h"
#include "tests/support/Harness.h"

namespace {

using engine::platform::SystemLanguage;

TEST(DeviceTest, EnumeratorNamesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        EXPECT_EQ(engine::platform::SystemLanguageFromName(engine::platform::SystemLanguageName(language)),
                  language);
    }
    EXPECT_EQ(engine::platform::SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    EXPECT_FALSE(engine::platform::SystemLanguageFromName("Klingon").has_value());
    EXPECT_FALSE(engine::platform::SystemLanguageFromName("english").has_value());
}

TEST(DeviceTest, MemoryIsKnown) {
    EXPECT_GT(engine::platform::SystemMemoryMegabytes(), 0);
}

}  // namespace
