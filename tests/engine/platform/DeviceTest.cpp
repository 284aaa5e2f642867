// The engine's language enumeration names and the device facts the profile reads.
#include "engine/platform/Device.h"
#include "tests/support/Harness.h"

namespace {

using engine::platform::SystemLanguage;

TEST(DeviceTest, EnumeratorNamesRoundTrip) {
    // Unknown is included and marks the end of the loop, so the enumerators must run without gaps
    // from 0 up to it; one placed after it would go untested.
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        EXPECT_EQ(engine::platform::SystemLanguageFromName(engine::platform::SystemLanguageName(language)),
                  language);
    }
    EXPECT_EQ(engine::platform::SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    EXPECT_FALSE(engine::platform::SystemLanguageFromName("Klingon").has_value());
    // Names match by exact case: "English" and "english" are different, and an unmatched name
    // gives an empty result, not Unknown.
    EXPECT_FALSE(engine::platform::SystemLanguageFromName("english").has_value());
}

TEST(DeviceTest, MemoryIsKnown) {
    EXPECT_GT(engine::platform::SystemMemoryMegabytes(), 0);
}

}  // namespace

namespace {

TEST(DeviceTest, TheUniqueIdIsStableAndNotTheRawMachineId) {
    const std::string id = engine::platform::DeviceUniqueIdentifier();
    EXPECT_EQ(engine::platform::DeviceUniqueIdentifier(), id);
    const std::string raw = testing_support::ReadFile("/etc/machine-id");
    // The comparison runs only where the machine id could be read. Searching for the id inside the
    // raw text also copes with a line end after it.
    if (!raw.empty()) {
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(raw.find(id), std::string::npos);
    }
}

}  // namespace
