// The accessibility page: opened from the settings, its switches and the colour vision button
// store their values in the profile and show them, the text size slider stores whole percents
// and every label takes the size at once, its texts follow the language, and the back key closes
// it back to the settings.
#include "game/settings/GunAccessLayer.h"

#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/ui/GunBackKey.h"
#include "tests/game/settings/SettingsFixture.h"

using namespace testing_support;
using Vision = GunGameData::ColourVision;

namespace {

constexpr const char* kSet = "Canvas/SafeArea/GunSetLayer/panel";
constexpr const char* kPage = "Canvas_High/GunAccessLayer/panel";

class GunAccessLayerTest : public settings_test::SettingsTest {
protected:
    GunAccessLayer* OpenPage() {
        Open();
        EXPECT_TRUE(Tap(std::string(kSet) + "/btn_access"));
        StepFrames(2);
        engine::GameObject* go = engine::GameObject::Find("Canvas_High/GunAccessLayer");
        return go ? go->GetComponent<GunAccessLayer>() : nullptr;
    }
    static bool PlateOn(const std::string& button) {
        engine::GameObject* b = engine::GameObject::Find(std::string(kPage) + "/" + button);
        return b && b->transform()->Find("on")->gameObject()->activeSelf();
    }
};

TEST_F(GunAccessLayerTest, SwitchesAndTheVisionButtonStoreTheirValuesAndShowThem) {
    GunGameData::Language("English");
    GunLanguagesTable::Instance()->InitLanguage();
    GunAccessLayer* page = OpenPage();
    ASSERT_NE(page, nullptr);
    struct Switch {
        const char* button;
        bool (*stored)();
    };
    for (const Switch& sw : {Switch{"btn_reduceFlashing", [] { return GunGameData::ReduceFlashing(); }},
                             Switch{"btn_largeAim", [] { return GunGameData::LargeAimMark(); }},
                             Switch{"btn_ghost", [] { return GunGameData::GhostMark(); }}}) {
        SCOPED_TRACE(sw.button);
        for (bool on : {false, true, false}) {
            if (on != sw.stored()) ASSERT_TRUE(Tap(std::string(kPage) + "/" + sw.button));
            EXPECT_EQ(sw.stored(), on);
            EXPECT_EQ(PlateOn(sw.button), on);
        }
    }
    // Each press steps to the next vision, round to the standard one.
    const std::vector<std::pair<Vision, std::string>> cycle = {{Vision::Deuteranopia, "Deuteranopia"},
                                                               {Vision::Protanopia, "Protanopia"},
                                                               {Vision::Tritanopia, "Tritanopia"},
                                                               {Vision::Standard, "Standard"}};
    EXPECT_EQ(page->text_vision->text, "Standard");
    for (const auto& [vision, name] : cycle) {
        ASSERT_TRUE(Tap(std::string(kPage) + "/btn_vision"));
        EXPECT_EQ(GunGameData::Vision(), vision);
        EXPECT_EQ(page->text_vision->text, name);
    }
    // The label follows the language while the page is open.
    GunGameData::Vision(Vision::Protanopia);
    GunGameData::Language("German");
    GunLanguagesTable::Instance()->InitLanguage();
    engine::Messages::Post("RefreshLanguage");
    StepFrames(1);
    EXPECT_EQ(page->text_vision->text, "Protanopie");
}

TEST_F(GunAccessLayerTest, TheTextSizeIsStoredInWholePercentsAndTakenByEveryLabelAtOnce) {
    GunAccessLayer* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->textSizeValue->text, "100%");
    page->textSizeSlider->SetValue(1.2549f);
    EXPECT_FLOAT_EQ(GunGameData::TextScale(), 1.25f);
    EXPECT_FLOAT_EQ(engine::Text::textScale(), 1.25f);
    EXPECT_EQ(page->textSizeValue->text, "125%");
    page->textSizeSlider->SetValue(1.5f);
    EXPECT_EQ(page->textSizeValue->text, "150%");
    // A stored value out of range (a hand-edited profile) reads as the nearest end.
    GunGameData::TextScale(3.f);
    EXPECT_FLOAT_EQ(GunGameData::TextScale(), 1.5f);
}

TEST_F(GunAccessLayerTest, TheBackKeyClosesThePageBackToTheSettings) {
    ASSERT_NE(OpenPage(), nullptr);
    ASSERT_TRUE(GunBackKey::Back());
    StepFrames(2);
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/GunAccessLayer"), nullptr);
    EXPECT_NE(engine::GameObject::Find(kSet), nullptr) << "the settings stay open under it";
}

}  // namespace
