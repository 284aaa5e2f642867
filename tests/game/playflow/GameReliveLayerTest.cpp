// The relive offer on its own: the countdown and its ticks (in wall time, held while the player
// is away and under an ad), when the decline button shows, the free relive, the rewarded relive
// and its refusal, and the star reward marker.
#include "game/playflow/GameReliveLayer.h"

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunPlaySession.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/playflow/SoundWatch.h"
#include "tests/support/Pointer.h"

using namespace testing_support;
using namespace playflow_test;
using L = GunConsts::Layer;

namespace {

class GameReliveLayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(LoadMainScene());
        GunGlobalFunc::adsTime = engine::DateTime::MinValue();  // the debounce starts afresh
    }
    void TearDown() override {
        GunGlobalFunc::adHooks = {};
        EngineTest::TearDown();
    }
    GameReliveLayer* Open(int freeRelives, int starsTaken = 0, float process = 0.5f) {
        GunPlaySession::FreeReliveCnt = freeRelives;
        // The offer opened with no play behind it, handed a session as a play would hand its own.
        GunPlaySession session;
        session.GetGameStarCnt = starsTaken;
        session.GameProcess = process;
        auto* layer = dynamic_cast<GameReliveLayer*>(GunLayerManager::ShowLayer(L::GameReliveLayer));
        if (!layer) ADD_FAILURE() << "no relive layer: " << ::testing::PrintToString(log_.Lines());
        if (layer) layer->OpenFor({}, session);
        return layer;
    }
    static engine::GameObject* Child(GameReliveLayer* l, const char* path) {
        return l->FindChild<engine::GameObject>(path);
    }
    SoundWatch sounds;
};

TEST_F(GameReliveLayerTest, CountsDownFiveSecondsWithATickAsEachSecondTurnsThenCloses) {
    const int opened = engine::Time::frameCount();
    GameReliveLayer* layer = Open(0);
    ASSERT_TRUE(layer);
    engine::Ref<GameReliveLayer> ref(layer);
    auto* number = layer->FindChild<engine::Text>("content/progress360/txt_restTime");
    auto* ring = layer->FindChild<engine::Image>("content/progress360");
    EXPECT_EQ(number->text, "5");
    std::vector<std::string> shown;
    while (ref && engine::Time::frameCount() - opened < 6 * 60) {
        engine::Clock::Advance(1.0 / 60);
        sounds.Step(1);
        if (ref && (shown.empty() || shown.back() != number->text)) shown.push_back(number->text);
        if (ref && engine::Time::frameCount() - opened == 150) {
            EXPECT_NEAR(ring->fillAmount, 0.5f, 0.01f);
        }
    }
    EXPECT_FALSE(ref) << "the countdown ran out";
    EXPECT_NEAR(engine::Time::frameCount() - opened, 5 * 60, 2);
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    // 5→4, 4→3, 3→2, 2→1: four ticks, one second apart.
    const std::vector<int> ticks = sounds.Frames("revive_count");
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i] - opened, (i + 1) * 60, 2) << i;
}

// The countdown is the player's wall time at the offer: game time alone does not run it; it holds
// while an ad covers the game, while another window has the keyboard (unless Settings say to play
// on behind it) and while the window is minimised, with no tick sounding, and goes on from where
// it stood once the player is back.
TEST_F(GameReliveLayerTest, TheCountdownHoldsWhileThePlayerIsAwayAndGoesOnWhenBack) {
    GameReliveLayer* layer = Open(0);
    ASSERT_TRUE(layer);
    engine::Ref<GameReliveLayer> ref(layer);
    StepWallSeconds(1);
    const float left = layer->restTime;
    EXPECT_NEAR(left, 4, 0.05f);
    StepSeconds(10);  // frames without the wall clock moving
    EXPECT_FLOAT_EQ(layer->restTime, left);

    engine::Engine& engine = engine::Engine::Instance();
    struct Away {
        const char* name;
        std::function<void()> leave, back;
    };
    const Away aways[] = {
        {"another window", [&] { engine.SetApplicationFocus(false); },
         [&] { engine.SetApplicationFocus(true); }},
        {"minimised, the switch off",
         [&] {
             GunGameData::PauseOnFocusLoss(false);
             engine.SetApplicationFocus(false);
             engine.SetApplicationPaused(true);
         },
         [&] {
             engine.SetApplicationPaused(false);
             engine.SetApplicationFocus(true);
             GunGameData::PauseOnFocusLoss(true);
         }},
        {"under an ad", [] { engine::Time::SetTimeScale(0); }, [] { engine::Time::SetTimeScale(1); }}};
    for (const Away& away : aways) {
        SCOPED_TRACE(away.name);
        sounds.Step(1);  // what sounded before, heard
        const float before = layer->restTime;
        const int ticks = sounds.Count("revive_count");
        away.leave();
        for (int i = 0; i < 8 * 60; ++i) {
            engine::Clock::Advance(1.0 / 60);
            sounds.Step(1);
        }
        ASSERT_TRUE(ref) << "the offer ran out behind the player's back";
        EXPECT_FLOAT_EQ(layer->restTime, before);
        EXPECT_EQ(sounds.Count("revive_count"), ticks) << "a tick sounded while away";
        away.back();
        StepWallSeconds(0.5f);
        EXPECT_NEAR(layer->restTime, before - 0.5f, 0.05f) << "the countdown goes on once back";
    }

    // With the switch off another window does not hold the offer.
    GunGameData::PauseOnFocusLoss(false);
    engine.SetApplicationFocus(false);
    StepWallSeconds(layer->restTime + 0.1f);
    EXPECT_FALSE(ref) << "the offer runs out behind the window when the player chose to play on";
    engine.SetApplicationFocus(true);
}

// A window wider than it is tall shows the whole offer, the decline button included, scaled down.
TEST_F(GameReliveLayerTest, TheWholeOfferFitsInAnyWindow) {
    struct Size {
        int w, h;
    };
    for (Size size : {Size{540, 960}, Size{1000, 700}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        engine::Screen::SetResolution(size.w, size.h);
        for (engine::Canvas* c : engine::Canvas::SortedRootCanvases()) c->FitToScreen();
        GameReliveLayer* layer = Open(0);
        ASSERT_TRUE(layer);
        engine::Ref<GameReliveLayer> ref(layer);
        StepSeconds(2.5f);
        for (const char* part :
             {"content/panel", "content/btn_ad", "content/tr_exit", "content/progress360"}) {
            engine::GameObject* g = Child(layer, part);
            ASSERT_TRUE(g->activeInHierarchy()) << part;
            const engine::Rect r = ScreenRectOf(*g);
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= size.w + 0.5f &&
                        r.y + r.height <= size.h + 0.5f)
                << part << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        }
        layer->onClickExit();
        StepFrames(2);
        EXPECT_FALSE(ref);
    }
}

TEST_F(GameReliveLayerTest, DeclineAppearsAfterTwoSecondsUnlessTheReliveIsFree) {
    struct Case {
        int freeRelives;
        bool adIcon;
        bool declineAt2s;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{3, false, false}}) {
        SCOPED_TRACE(c.freeRelives);
        GameReliveLayer* layer = Open(c.freeRelives);
        engine::GameObject* decline = Child(layer, "content/tr_exit");
        StepFrames(1);
        EXPECT_EQ(Child(layer, "content/btn_ad/adIcon")->activeSelf(), c.adIcon);
        EXPECT_FALSE(decline->activeSelf());
        // With the single frame before it this reaches about 1.92 s, just short of the two
        // seconds; the next 0.2 s leads to about 2.12 s, just past them.
        StepSeconds(1.9f);
        EXPECT_FALSE(decline->activeSelf());
        StepSeconds(0.2f);
        EXPECT_EQ(decline->activeSelf(), c.declineAt2s);
        layer->Close();
        StepFrames(1);
    }
}

TEST_F(GameReliveLayerTest, FreeReliveIsUsedAtOnceAndARefusedAdResumesTheCountdown) {
    GameReliveLayer* free = Open(1);
    engine::Ref<GameReliveLayer> freeRef(free);
    StepFrames(1);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    EXPECT_EQ(GunPlaySession::FreeReliveCnt, 0);
    EXPECT_FALSE(freeRef) << "the free relive closes the offer at once";

    // An ad network that has nothing to show answers "not rewarded".
    GunGlobalFunc::adHooks.showRewardAds = [](AdType type, IAdRewarded* source) {
        source->OnAdRewarded(false, type);
        return true;
    };
    GameReliveLayer* paid = Open(0);
    engine::Ref<GameReliveLayer> paidRef(paid);
    StepSeconds(1);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    ASSERT_TRUE(paidRef);
    EXPECT_TRUE(paid->isUpdate) << "the countdown goes on";
    EXPECT_TRUE(engine::GameObject::Find("Canvas_High/GunTipWindow")) << "\"Ads not ready\"";
    const float left = paid->restTime;
    StepWallSeconds(1);
    EXPECT_NEAR(paid->restTime, left - 1, 0.05f);

    // A rewarded answer relives; a request the debounce would drop waits for it (next test).
    GunGlobalFunc::adHooks.showRewardAds = [](AdType type, IAdRewarded* source) {
        source->OnAdRewarded(true, type);
        return true;
    };
    engine::Clock::Advance(3.5);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    EXPECT_FALSE(paidRef);
}

// The death's interstitial was asked for a moment ago, and the ads share one 3 s debounce: a
// continue pressed now would be dropped without an answer. It shows as waiting instead (the
// countdown held) and is asked for once, the moment the wall clock allows it.
TEST_F(GameReliveLayerTest, AContinueTheDebounceWouldDropWaitsAndIsAskedOnceAllowed) {
    const engine::DateTime interstitialAsked = engine::Clock::Now();
    GunGlobalFunc::adHooks.rewardAdsWait = [interstitialAsked] {
        return GunGlobalFunc::DebounceWait(interstitialAsked);
    };
    int asked = 0;
    GunGlobalFunc::adHooks.showRewardAds = [&asked](AdType type, IAdRewarded* source) {
        ++asked;
        source->OnAdRewarded(true, type);
        return true;
    };
    GameReliveLayer* layer = Open(0);
    engine::Ref<GameReliveLayer> ref(layer);
    engine::Clock::Advance(1);
    StepSeconds(1);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    auto* label = engine::GameObject::Find("Canvas_High/GameReliveLayer/content/btn_ad/label")
                      ->GetComponent<engine::Text>();
    EXPECT_TRUE(layer->isWaitingForAd());
    EXPECT_EQ(label->text, GunLanguagesTable::Instance()->Name("ad_waiting")) << "the button says it waits";
    EXPECT_FALSE(layer->isUpdate) << "the countdown holds while it waits";
    EXPECT_EQ(asked, 0);
    const float left = layer->restTime;
    StepSeconds(3);  // game time alone does not end a wall-clock wait
    engine::Clock::Advance(1);
    StepFrames(1);
    EXPECT_EQ(asked, 0);
    EXPECT_FLOAT_EQ(layer->restTime, left);
    Tap("Canvas_High/GameReliveLayer/content/btn_ad");  // pressing again adds nothing
    engine::Clock::Advance(1.1);
    StepFrames(1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(ref) << "the rewarded answer relived";
}

TEST_F(GameReliveLayerTest, MarkerPointsAtTheNextStarWithItsReward) {
    struct Case {
        int stars;
        const char* text;
        const char* slot;
        std::vector<bool> marks;
    };
    // With n stars taken the marker belongs at slot n + 1 and the first n slots show their star:
    // one star gives slot2, X35 and star1 lit.
    const Case cases[] = {
        {0, "X15", "content/processBg/slot1", {false, false, false}},
        {1, "X35", "content/processBg/slot2", {true, false, false}},
        {2, "X100", "content/processBg/slot3", {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        GameReliveLayer* layer = Open(0, c.stars, 0.25f);
        StepFrames(1);
        EXPECT_EQ(layer->FindChild<engine::Text>("content/processBg/rewardTr/rewardTxt")->text, c.text);
        engine::Transform* marker = layer->FindChild<engine::Transform>("content/processBg/rewardTr");
        EXPECT_NEAR(marker->position().x, layer->FindChild<engine::Transform>(c.slot)->position().x - 0.5f,
                    0.001f);
        for (int i = 0; i < 3; ++i) {
            const std::string star =
                "content/processBg/slot" + std::to_string(i + 1) + "/star" + std::to_string(i + 1);
            EXPECT_EQ(layer->FindChild<engine::GameObject>(star)->activeSelf(), c.marks[i]) << star;
        }
        // The fill is a share of the bar's own width: at a process of 0.25, a bar 400 wide would
        // have a fill of 100.
        const float bar = layer->FindChild<engine::RectTransform>("content/processBg")->sizeDelta().x;
        EXPECT_FLOAT_EQ(layer->FindChild<engine::RectTransform>("content/processBg/processTr")->sizeDelta().x,
                        bar * 0.25f);
        layer->Close();
        StepFrames(1);
    }
}

}  // namespace
