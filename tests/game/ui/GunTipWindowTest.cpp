/*
 * Checks the tips that GunTipWindow puts under Canvas_High: how long they live, which text they
 * show and how the pill fits it. Show takes a key and looks up its text in the current language,
 * while the size test hands finished messages to ShowText. Tips are read back as children of
 * Canvas_High, the newest last, so that canvas must exist before one can appear. Without it the
 * error is only logged.
 */
#include "game/ui/GunTipWindow.h"

#include "engine/core/GameObject.h"
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/language/GunLanguagesTable.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"

using namespace testing_support;

class GunTipWindowTest : public EngineTest {};

TEST_F(GunTipWindowTest, RisesForASecondThenGoesAndSeveralMayShow) {
    ASSERT_TRUE(LoadMainScene());
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    GunTipWindow::Show("Ads_not_ready");
    // The second tip starts half a second after the first. At 1.0 seconds the first is gone and
    // the second is half way; at 1.55 the second is gone too.
    StepSeconds(0.5f);
    GunTipWindow::Show("Songs not ready");
    ASSERT_EQ(high->childCount(), 2);
    engine::Transform* first = high->transform()->GetChild(0);
    EXPECT_EQ(first->Find("Text")->gameObject()->GetComponent<engine::Text>()->text, "Ads_not_ready");
    // Half way through its life the tip has risen between 100 and 200 from its start at 560.
    EXPECT_GT(first->localPosition().y, 560 + 100);
    EXPECT_LT(first->localPosition().y, 560 + 200);
    StepSeconds(0.5f);
    EXPECT_EQ(high->childCount(), 1);
    StepSeconds(0.55f);
    EXPECT_EQ(high->childCount(), 0);
}

TEST_F(GunTipWindowTest, ShowsTheTextOfTheCurrentLanguageAndSpacesForAnUntranslatedKey) {
    ASSERT_TRUE(LoadMainScene());
    // The table text must be in place under its stored name before InitLanguage reads it. Only one
    // key is given, so the second tip has no translation and shows its key with spaces for
    // underscores.
    GunResourceManager::Instance()->loadedTexts[GunResourceManager::StoredName("Tables/Languages.txt")] =
        "header\nKey\tEnglish\nAds_not_ready\tAds not ready yet\n";
    GunLanguagesTable::Instance()->InitLanguage();
    GunTipWindow::Show("Ads_not_ready");
    GunTipWindow::Show("Not_Enough_Diamonds");
    engine::Transform* high = engine::GameObject::Find("Canvas_High")->transform();
    ASSERT_EQ(high->childCount(), 2);
    auto textOf = [&](int i) {
        return high->GetChild(i)->Find("Text")->gameObject()->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(textOf(0), "Ads not ready yet");
    EXPECT_EQ(textOf(1), "Not Enough Diamonds");
}

// A long message in any language stays inside its pill: the pill widens to the design column and
// then takes more lines, and it starts above the middle of the screen (where countdowns sit).
TEST_F(GunTipWindowTest, ThePillGrowsToItsTextAndStaysClearOfTheMiddle) {
    ASSERT_TRUE(LoadMainScene());
    struct Case {
        const char* text;
        float minWidth, maxWidth;
        float minHeight;
    };
    // Must outlive the loop, because the last case keeps a plain pointer into it.
    const std::string longest(120, 'w');
    for (const Case& c : {Case{"OK", 640, 640, 120}, Case{"Ad not ready yet, please try again later", 700, 1000, 120},
                          Case{longest.c_str(), 1000, 1000, 150}}) {
        SCOPED_TRACE(c.text);
        GunTipWindow::ShowText(c.text);
        engine::Transform* high = engine::GameObject::Find("Canvas_High")->transform();
        // No time passes between the cases, so earlier tips are still there and the newest is the
        // last child.
        engine::Transform* tip = high->GetChild(high->childCount() - 1);
        auto* rt = tip->gameObject()->GetComponent<engine::RectTransform>();
        auto* txt = tip->Find("Text")->gameObject()->GetComponent<engine::Text>();
        const engine::Vec2 size = rt->sizeDelta();
        EXPECT_GE(size.x, c.minWidth);
        EXPECT_LE(size.x, c.maxWidth);
        EXPECT_GE(size.y, c.minHeight);
        // The text has the pill's width less 80 to itself. In a pill 1000 wide, a text 2000 wide
        // needs 2000 / 920, rounded up to 3 lines, each counted as 1.2 times the font size.
        const float lines = std::ceil(txt->preferredWidth() / (size.x - 80));
        EXPECT_LE(lines * txt->fontSize * 1.2f, size.y) << "its lines fit its height";
        // Measures the bottom edge, half the height below the tip's position, so a taller pill
        // must sit higher.
        EXPECT_GE(tip->localPosition().y - size.y / 2, 300) << "clear of the countdown ring";
    }
}

TEST_F(GunTipWindowTest, ErrorsAreLoggedNotThrown) {
    GunTipWindow::Show("Ads not ready");  // no scene, so no Canvas_High
    EXPECT_TRUE(log_.Contains("ToastScript.show异常："));
}
