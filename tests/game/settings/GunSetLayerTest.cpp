// The settings page: vibration switch, version, legal pages, and the language list with its
// live re-labelling.
#include "game/settings/GunSetLayer.h"

#include <functional>

#include "engine/text/ArabicShaping.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/GunGameData.h"
#include "game/settings/GunLanguageLayer.h"
#include "game/settings/UILanguageItem.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/settings/SettingsFixture.h"

using namespace testing_support;

namespace {

// The page and the language list stand on different canvases, so the page can still be looked up,
// and its texts read, while the list is open over it.
constexpr const char* kSet = "Canvas/SafeArea/GunSetLayer/panel";
constexpr const char* kList = "Canvas_High/GunLanguageLayer/panel";

class GunSetLayerTest : public settings_test::SettingsTest {
protected:
    static float KnobX(const std::string& button) {
        return engine::GameObject::Find(std::string(kSet) + "/" + button + "/knob")
            ->transform()
            ->localPosition()
            .x;
    }
    static bool PlateOn(const std::string& button) {
        // The plate is hidden while off, and a hidden object is found only through its parent.
        engine::GameObject* b = engine::GameObject::Find(std::string(kSet) + "/" + button);
        return b && b->transform()->Find("on")->gameObject()->activeSelf();
    }
    // Rows are named by language code, such as French. The result is null when the list is closed
    // or has no such row, which lets a test tell the two states apart.
    static UILanguageItem* LanguageRow(const std::string& code) {
        engine::GameObject* row = engine::GameObject::Find(std::string(kList) + "/root/" + code);
        return row ? row->GetComponent<UILanguageItem>() : nullptr;
    }
};

// Each switch (vibration; pausing a play when the window loses the keyboard) starts on, flips
// its stored value with a click sound, and shows it: the plate lit and the knob at its end.
TEST_F(GunSetLayerTest, SwitchesFlipTheirStoredValueAndTheirPicture) {
    struct Switch {
        const char* button;
        std::function<bool()> stored;
    };
    // Vibration is stored as a number and the pause switch as a bool; the getters bring both to a
    // bool so that one loop can check them.
    for (const Switch& sw : {Switch{"btn_vibrate", [] { return GunGameData::GetIsVibrate() == 1; }},
                             Switch{"btn_pauseAway", [] { return GunGameData::PauseOnFocusLoss(); }}}) {
        SCOPED_TRACE(sw.button);
        GunSetLayer* set = Open();
        ASSERT_NE(set, nullptr);
        // A tap is made only when the wanted value differs from the stored one. Starting from on,
        // the first pass checks the picture as the page opens, the second taps it off and the
        // third taps it on again.
        for (bool on : {true, false, true}) {
            if (on != sw.stored()) {
                // Silencing what still plays makes the count of one below stand for this tap's
                // click alone.
                StopSounds();
                ASSERT_TRUE(Tap(std::string(kSet) + "/" + sw.button));
                EXPECT_EQ(PlayingSounds().size(), 1u);
            }
            EXPECT_EQ(sw.stored(), on);
            EXPECT_EQ(PlateOn(sw.button), on);
            EXPECT_FLOAT_EQ(KnobX(sw.button), on ? 27.5f : -27.5f);
        }
        // The page goes at once, so the next switch's lookups by path cannot meet the old page
        // beside the new one.
        engine::DestroyImmediate(set->gameObject());
    }
}

TEST_F(GunSetLayerTest, ShowsTheVersionAndOpensTheLegalPagesInTheBrowser) {
    GunSetLayer* set = Open();
    // The number comes from appVersion in the fixture's build settings; the page adds the "v " in
    // front.
    EXPECT_EQ(set->text_version->text, "v 2.3.4");
    ASSERT_TRUE(Tap(std::string(kSet) + "/btn_privacy"));
    ASSERT_TRUE(Tap(std::string(kSet) + "/btn_terms"));
    EXPECT_EQ(opened_,
              (std::vector<std::string>{"https://pub.example/privacy", "https://pub.example/terms"}));
}

TEST_F(GunSetLayerTest, OkClosesThePage) {
    Open();
    ASSERT_TRUE(Tap(std::string(kSet) + "/btn_ok"));
    StepFrames(1);
    EXPECT_EQ(engine::GameObject::Find(kSet), nullptr);
}

TEST_F(GunSetLayerTest, LanguageListHasEveryLanguageInItsOwnNameWithArabicShaped) {
    // The language is stored first and the table set up from it before the page opens, so the
    // page's first texts are English whatever was chosen before.
    GunGameData::Language("English");
    GunLanguagesTable::Instance()->InitLanguage();
    GunSetLayer* set = Open();
    EXPECT_EQ(set->text_language->text, "English");
    ASSERT_TRUE(Tap(std::string(kSet) + "/btn_language"));
    StepFrames(1);
    const auto& codes = GunLanguagesTable::Instance()->supportedList;
    ASSERT_EQ(codes.size(), 15u);
    // Equal counts mean one row for each supported language and no spare child, such as a row
    // template, left under the root.
    EXPECT_EQ(engine::GameObject::Find(std::string(kList) + "/root")->transform()->childCount(), 15);
    EXPECT_EQ(LanguageRow("French")->mLanguageName->text, "Français");
    const std::string arabic = LanguageRow("Arabic")->mLanguageName->text;
    EXPECT_EQ(arabic, engine::text::ShapeArabic("العربية"));
    // The check above would also pass if shaping returned its input unchanged; this one makes sure
    // that the text was really altered.
    EXPECT_NE(arabic, "العربية");
    EXPECT_TRUE(LanguageRow("English")->mToggle->isOn());
    EXPECT_FALSE(LanguageRow("French")->mToggle->isOn());
}

TEST_F(GunSetLayerTest, ChoosingALanguageStoresItRelabelsLiveTextsAndCloses) {
    GunGameData::Language("English");
    GunLanguagesTable::Instance()->InitLanguage();
    Open();
    // The same title object is kept through the switch, so the checks at the end show that the
    // open page was relabelled in place, not built anew.
    auto* title = engine::GameObject::Find(std::string(kSet) + "/title")->GetComponent<engine::Text>();
    const std::string english = title->text;
    ASSERT_TRUE(Tap(std::string(kSet) + "/btn_language"));
    StepFrames(1);

    // Listening starts before the first tap, so a refresh sent by the row that is already on would
    // be counted.
    int refreshes = 0;
    auto sub = engine::Messages::Subscribe("RefreshLanguage", [&](const engine::Message&) { ++refreshes; });
    // The row already on stays on: nothing changes and the list stays open.
    TapAt(ScreenPointOf(*LanguageRow("English")->gameObject()));
    EXPECT_EQ(refreshes, 0);
    EXPECT_NE(engine::GameObject::Find(kList), nullptr);

    TapAt(ScreenPointOf(*LanguageRow("French")->gameObject()));
    StepFrames(1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(GunGameData::Language(), "French");
    // The choice has to reach both the profile, which keeps it, and the table, which supplies the
    // texts.
    EXPECT_EQ(GunLanguagesTable::Instance()->CurrentLanguage(), "French");
    EXPECT_EQ(engine::GameObject::Find(kList), nullptr);
    auto* set = engine::GameObject::Find("Canvas/SafeArea/GunSetLayer")->GetComponent<GunSetLayer>();
    EXPECT_EQ(set->text_language->text, "Français");
    EXPECT_EQ(title->text, GunLanguagesTable::Instance()->Name("settings"));
    // If the table had stayed in English, the title would still match it above; differing from the
    // saved text rules that out.
    EXPECT_NE(title->text, english);
}

// After a language switch the values on the page are written again in the new language: its
// unit for the audio offset and its own marks for percentages and decimals, with the page open.
TEST_F(GunSetLayerTest, ValuesFollowTheLanguageTheyAreShownIn) {
    GunGameData::Language("English");
    GunLanguagesTable::Instance()->InitLanguage();
    GunSetLayer* set = Open();
    // Looks the row up and reads its text afresh on each call, so a value rewritten after a switch
    // is seen.
    auto value = [](const char* row) {
        return engine::GameObject::Find(std::string(kSet) + "/" + row + "/value")->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(set->text_offset->text, "0 ms");
    EXPECT_EQ(value("musicRow"), "100%");
    EXPECT_EQ(value("sensitivityRow"), "1.0x");
    struct Case {
        const char* language;
        const char* offset;
        const char* percent;
        const char* sensitivity;
    };
    // The order makes every step change all the texts. German shares "0 ms" with English but comes
    // after Japanese, so its unit has to be written again to pass; likewise the decimal mark goes
    // from comma to point and back to comma.
    for (const Case& c : {Case{"Russian", "0 мс", "100 %", "1,0x"}, Case{"Japanese", "0 ミリ秒", "100%", "1.0x"},
                          Case{"German", "0 ms", "100 %", "1,0x"}}) {
        SCOPED_TRACE(c.language);
        // Choosing a language closes the list, so each round opens it again from the page, which
        // stays open throughout.
        ASSERT_TRUE(Tap(std::string(kSet) + "/btn_language"));
        StepFrames(1);
        TapAt(ScreenPointOf(*LanguageRow(c.language)->gameObject()));
        StepFrames(1);
        // Stops the test if the tap missed its row, before the texts are compared with those of a
        // language that was not chosen.
        ASSERT_EQ(GunLanguagesTable::Instance()->CurrentLanguage(), c.language);
        EXPECT_EQ(set->text_offset->text, c.offset);
        EXPECT_EQ(value("musicRow"), c.percent);
        EXPECT_EQ(value("soundRow"), c.percent);
        EXPECT_EQ(value("sensitivityRow"), c.sensitivity);
    }
}

}  // namespace
