// The back key on the menus (escape, the mouse's back button): the topmost pop-up closes first,
// another tab goes back to the songs, and on the songs the player is asked before the game quits;
// a pop-up whose close button has not come up yet keeps the key.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/mainui/GunMainLayer.h"
#include "game/reward/GunRewardLayer.h"
#include "game/ui/GunBackKey.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunQuitLayer.h"
#include "tests/game/mainui/ScreensFixture.h"

using namespace testing_support;

namespace {

class BackKeyTest : public screens_test::ScreensTest {
protected:
    GunMainLayer* OpenMain() {
        auto* main = static_cast<GunMainLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunMainLayer));
        StepFrames(2);
        return main;
    }
    static bool Open(const char* path) { return engine::GameObject::Find(path) != nullptr; }
};

TEST_F(BackKeyTest, PopUpsCloseFirstThenTabsGoHomeThenThePlayerIsAskedBeforeQuitting) {
    GunMainLayer* main = OpenMain();
    main->onClickTab(2);
    GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer);
    StepFrames(1);
    ASSERT_TRUE(Open("Canvas_High/GunRateLayer"));

    GunBackKey::Back();
    StepFrames(1);
    EXPECT_FALSE(Open("Canvas_High/GunRateLayer"));
    EXPECT_EQ(main->currentTab(), 2) << "only the pop-up closed";

    GunBackKey::Back();
    EXPECT_EQ(main->currentTab(), 1);
    EXPECT_FALSE(GunQuitLayer::s_instance);

    GunBackKey::Back();
    StepFrames(1);
    ASSERT_TRUE(GunQuitLayer::s_instance) << "on the songs the player is asked";
    EXPECT_FALSE(engine::Engine::Instance().quitRequested());
    GunBackKey::Back();  // back again: no, thanks
    StepFrames(1);
    EXPECT_FALSE(GunQuitLayer::s_instance);
    EXPECT_FALSE(engine::Engine::Instance().quitRequested());
    EXPECT_TRUE(GunMainLayer::s_instance) << "nothing of the main screen closed";

    GunBackKey::Back();
    StepFrames(1);
    ASSERT_TRUE(Tap("Canvas_High/GunQuitLayer/panel/btn_quit"));
    EXPECT_TRUE(engine::Engine::Instance().quitRequested());
}

TEST_F(BackKeyTest, APopUpWithoutItsCloseButtonYetKeepsTheKey) {
    OpenMain();
    auto* reward = static_cast<GunRewardLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunRewardLayer));
    ASSERT_TRUE(reward);
    reward->Init("2", "50", true);
    StepFrames(1);
    GunBackKey::Back();
    StepFrames(1);
    EXPECT_TRUE(GunRewardLayer::s_instance) << "its close button shows only after 2 s";
    EXPECT_FALSE(GunQuitLayer::s_instance);
    StepSeconds(2.1f);
    GunBackKey::Back();
    StepFrames(1);
    EXPECT_FALSE(GunRewardLayer::s_instance);
}

}  // namespace
