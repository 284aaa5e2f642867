// Reading the build settings file: what a packed file gives, and that every damaged file is refused
// with the reader's own message naming the file, which start-up prints before it gives up.
#include "engine/platform/BuildSettings.h"

#include <stdexcept>

#include "engine/core/Errors.h"
#include "tests/support/Harness.h"

namespace {

using engine::BuildSettings;

TEST(BuildSettingsTest, ReadsTheFieldsAndSections) {
    const auto s = BuildSettings::FromJson(
        R"({"appVersion":"1.2.0","packageId":"com.example.game","contentCipherKey":"abcdefgh",
            "ads":{"house":{"seed":7}}})",
        "packed");
    EXPECT_EQ(s->appVersion, "1.2.0");
    EXPECT_EQ(s->packageId, "com.example.game");
    EXPECT_EQ(s->contentCipherKey, "abcdefgh");
    EXPECT_EQ(s->contentServerUrl, "");
    EXPECT_EQ(s->Section("ads").Child("house").Int("seed"), 7);
    EXPECT_FALSE(s->Section("analytics").valid());
    EXPECT_THROW((void)s->Section("appVersion"), engine::ContentError) << "a field is not a section";
}

// Found by fuzz_settings: an integer setting written as a number no 64-bit integer holds was
// converted anyway, which is undefined; it is a wrong value like any other.
TEST(BuildSettingsTest, AnIntegerSettingNoIntegerHoldsIsAContentError) {
    const auto s = BuildSettings::FromJson(
        R"({"appVersion":"1","packageId":"p","ads":{"a":3.3e59,"b":-1e19,"c":9.3e18,"d":2.5,"e":1e3,"f":-2.0}})",
        "settings.json");
    const engine::Props ads = s->Section("ads");
    for (const char* key : {"a", "b", "c", "d"}) EXPECT_THROW((void)ads.Int64(key), engine::ContentError) << key;
    EXPECT_EQ(ads.Int64("e"), 1000);
    EXPECT_EQ(ads.Int64("f"), -2);
}

TEST(BuildSettingsTest, DamagedFilesAreRefusedWithTheirOwnMessage) {
    struct Case {
        const char* what;
        const char* json;
        const char* says;
    };
    const Case cases[] = {
        {"cut short", R"({"appVersion":"1.0.0",)", "is not valid JSON"},
        // Found by fuzz_settings: the parser reports a number no type holds as out of range, not
        // as a syntax error, and that used to escape the reader with the JSON library's message.
        {"a number too large for any type", R"({"appVersion":"1.0.0","packageId":"p","n":4e4444})",
         "is not valid JSON"},
        {"not an object", R"(["appVersion"])", "must hold a JSON object"},
        {"no package id", R"({"appVersion":"1.0.0"})", "lacks \"packageId\""},
        {"a number for a text", R"({"appVersion":1,"packageId":"p"})",
         "\"appVersion\" in settings.json must be a text"},
    };
    for (const Case& c : cases) {
        try {
            (void)BuildSettings::FromJson(c.json, "settings.json");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("build settings: ", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": refused with a foreign error: " << e.what();
        }
    }
}

}  // namespace
