/*
 * Checks the short-lived tips that GunTipWindow places under Canvas_High: their rise and end,
 * their text, and a call made with no scene. The tips are examined from outside, through the
 * children of Canvas_High and the Text object in each. Tests load the scene themselves because the
 * last one depends on its absence.
 */
#include "game/ui/GunTipWindow.h"

#include "engine/core/GameObject.h"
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
    StepSeconds(0.5f);
    GunTipWindow::Show("Songs not ready");
    ASSERT_EQ(high->childCount(), 2);
    engine::Transform* first = high->transform()->GetChild(0);
    // No language has been initialised in this test, so the key appears unchanged, underscores
    // included.
    EXPECT_EQ(first->Find("Text")->gameObject()->GetComponent<engine::Text>()->text, "Ads_not_ready");
    EXPECT_GT(first->localPosition().y, 100);
    EXPECT_LT(first->localPosition().y, 200);
    // The first tip is now 1.0 s old and gone, the second only 0.5 s. The next step brings the
    // second to 1.05 s, just past its life.
    StepSeconds(0.5f);
    EXPECT_EQ(high->childCount(), 1);
    StepSeconds(0.55f);
    EXPECT_EQ(high->childCount(), 0);
}

TEST_F(GunTipWindowTest, ShowsTheTextOfTheCurrentLanguageAndSpacesForAnUntranslatedKey) {
    ASSERT_TRUE(LoadMainScene());
    // Must be in place before InitLanguage reads the table. It holds one key, so
    // Not_Enough_Diamonds finds no row and falls back to the key with spaces for underscores.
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

TEST_F(GunTipWindowTest, ErrorsAreLoggedNotThrown) {
    GunTipWindow::Show("Ads not ready");  // no scene, so no Canvas_High
    EXPECT_TRUE(log_.Contains("ToastScript.show异常："));
}
