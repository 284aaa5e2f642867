// The start-up screen over the real packed content: the cosmetic 12-second bar, the app-open ad
// cutting it short, the main screen waiting for the start-up sequence, and the tutorial shortcut.
#include "game/boot/GunLoadLayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdNetwork.h"
#include "game/ads/AdsManager.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunSongTable.h"
#include "tests/game/boot/PackedGame.h"

using namespace testing_support;

namespace {

class GunLoadLayerTest : public packed_test::PackedGameTest {
protected:
    // A returning player: the tutorial is done, so start-up ends on the main screen. With `ads`,
    // an ad facade whose network never answers is there, so an app-open ad may always come.
    void BootReturning(bool ads = true) {
        GunGameData::IsGuide(0);
        ASSERT_TRUE(Boot());
        if (ads) {
            auto* go = engine::GameObject::Create("AdsManager");
            go->AddComponent<AdNetwork>();
            facade = go->AddComponent<AdsManager>();
        }
        ASSERT_TRUE(GunLoadLayer::s_instance);
        ASSERT_TRUE(HoldUntil(StartUpReady));
    }
    static GunLoadLayer* Screen() { return GunLoadLayer::s_instance.get(); }
    static bool MainUp() { return static_cast<bool>(GunMainLayer::s_instance); }
    AdsManager* facade = nullptr;
};

TEST_F(GunLoadLayerTest, BarFillsInTwelveSecondsAndTheMainScreenFollowsATenthLater) {
    BootReturning();
    struct Mark {
        float at;
        const char* text;
        float width;
    };
    float now = 0;
    // The full width is 605, so 3 of 12 seconds give 25%, or 151.25. The bar grows about 50 units
    // a second, which makes the 0.2 tolerance worth roughly 0.004 s.
    for (const Mark& m : {Mark{3, "loading..25.00%", 151.25f}, Mark{6, "loading..50.00%", 302.5f},
                          Mark{9, "loading..75.00%", 453.75f}}) {
        SCOPED_TRACE(m.at);
        StepSeconds(m.at - now);
        now = m.at;
        EXPECT_EQ(Screen()->text_progress->text, m.text);
        EXPECT_NEAR(Screen()->progress_front->sizeDelta().x, m.width, 0.2f);
        EXPECT_FLOAT_EQ(Screen()->progress_front->sizeDelta().y, 21);
    }
    StepSeconds(2.95f);  // 11.95 s
    EXPECT_FALSE(MainUp());
    StepSeconds(0.06f);  // 12.01 s: full, waiting its tenth of a second
    ASSERT_TRUE(GunLoadLayer::s_instance);
    EXPECT_EQ(Screen()->text_progress->text, "loading..100.00%");
    EXPECT_FLOAT_EQ(Screen()->progress_front->sizeDelta().x, 605);
    EXPECT_FALSE(MainUp());
    // This brings the clock to 12.12 s, just past the 12.1 s at which the main screen is due.
    StepSeconds(0.11f);
    EXPECT_TRUE(MainUp());
    // The start-up screen is gone one frame after the main screen appears.
    StepFrames(1);
    EXPECT_FALSE(GunLoadLayer::s_instance);
}

TEST_F(GunLoadLayerTest, AnAppOpenAdLoadingAfterThreeSecondsCompletesTheBarOnTheNextFrame) {
    BootReturning();
    StepSeconds(3);
    // The handler is called directly, so no real ad is needed; the bar jumps from 25% to full.
    Screen()->OnOpenLoadSucceed();
    StepFrames(1);
    EXPECT_EQ(Screen()->text_progress->text, "loading..100.00%");
    // 0.09 s stays inside the tenth-of-a-second wait, and the next 0.05 s crosses it.
    StepSeconds(0.09f);
    EXPECT_FALSE(MainUp());
    StepSeconds(0.05f);
    EXPECT_TRUE(MainUp());
}

// The bar only covers the wait for an app-open ad: with ads off, or once the network says it has
// none to fill, it is full on the next frame and the main screen follows a tenth later.
void ExpectFullNowAndTheMainScreenSoon() {
    StepFrames(1);
    EXPECT_EQ(GunLoadLayer::s_instance->text_progress->text, "loading..100.00%");
    EXPECT_FLOAT_EQ(GunLoadLayer::s_instance->progress_front->sizeDelta().x, 605);
    StepSeconds(0.15f);
    EXPECT_TRUE(GunMainLayer::s_instance);
}

TEST_F(GunLoadLayerTest, WithAdsOffTheBarIsFullAtOnce) {
    BootReturning(false);
    ExpectFullNowAndTheMainScreenSoon();
}

TEST_F(GunLoadLayerTest, AnAppOpenAdThatDoesNotFillEndsTheBar) {
    BootReturning();
    StepSeconds(2);
    EXPECT_EQ(Screen()->text_progress->text, "loading..16.67%");
    facade->OnAppOpenAdLoadFailedEvent();
    ExpectFullNowAndTheMainScreenSoon();
}

TEST_F(GunLoadLayerTest, MainScreenWaitsForTheStartUpSequenceWhenTheBarFinishesFirst) {
    GunGameData::IsGuide(0);
    ASSERT_TRUE(Boot());
    // The ad loads before the sequence had a single frame: the bar completes at once.
    Screen()->OnOpenLoadSucceed();
    bool mainBeforeReady = false;
    bool languagesAtMain = false, songsAtMain = false;
    ASSERT_TRUE(StepUntilReal([&] {
        // Both tables are sampled on the first poll that sees the main screen; a check made later
        // could pass even if they had loaded after it.
        if (MainUp()) {
            languagesAtMain = GunLanguagesTable::Instance()->IsLoaded();
            songsAtMain = GunSongTable::Instance()->GetSongCount() > 1;
            return true;
        }
        if (GunLoadLayer::s_instance && Screen()->curProgress >= 100 && !Screen()->IsStartUpReady() &&
            engine::Time::time() > 0.2f)
            mainBeforeReady = MainUp();
        return false;
    }));
    EXPECT_FALSE(mainBeforeReady);
    EXPECT_TRUE(languagesAtMain);
    EXPECT_TRUE(songsAtMain);
}

TEST_F(GunLoadLayerTest, PendingTutorialGoesStraightToTheTutorialSongAndNeverOpensTheMainScreen) {
    ASSERT_EQ(GunGameData::IsGuide(), 1);  // a fresh install
    ASSERT_TRUE(Boot());
    // No game time passes during this wait, so the screen has to close without the bar having
    // moved.
    ASSERT_TRUE(HoldUntil([] { return !GunLoadLayer::s_instance; }));
    EXPECT_EQ(GunGameData::LastSongPlayId(), GunSongTable::GuideSongId);
    // 13 s is longer than the 12.1 s the normal route takes, so a main screen still on its way
    // would have appeared by now.
    StepSeconds(13);
    EXPECT_FALSE(MainUp());
}

TEST_F(GunLoadLayerTest, FirstLaunchIsMarkedAsANewUserOnlyOnce) {
    ASSERT_TRUE(Boot());
    StepFrames(1);
    EXPECT_TRUE(GunGameData::IsNewUser);
    // The flag is cleared by hand so that the second Boot, on the same profile, would have to set
    // it again to fail the test.
    GunGameData::IsNewUser = false;
    ASSERT_TRUE(Boot());
    StepFrames(1);
    EXPECT_FALSE(GunGameData::IsNewUser);
}

TEST_F(GunLoadLayerTest, PersistentObjectsOutliveTheFirstScene) {
    ASSERT_TRUE(Boot());
    StepFrames(1);
    ASSERT_TRUE(LoadMainScene());
    EXPECT_NE(engine::GameObject::Find("Global"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Analytics"), nullptr);
    // The disappearance of this object shows that the scene really was replaced, which gives the
    // two checks above their meaning.
    EXPECT_EQ(engine::GameObject::Find("Boot"), nullptr);
}

}  // namespace
