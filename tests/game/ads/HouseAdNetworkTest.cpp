/*
 * Runs the facade and adapter over the desktop house-ad network, from request through an on-screen
 * layer to the player's tap and the answer. Start installs the network, builds the scene and waits
 * for initialisation, so a test calls it before anything else. Callbacks come from a worker
 * thread, so tests mostly wait with StepUntilReal for a condition instead of counting frames. The
 * layer's presence under its canvas tells whether a full-screen ad is up, and taps on its buttons
 * end or click it.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/messages/Messages.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/HouseAdLayer.h"
#include "game/ads/HouseAdNetwork.h"
#include "game/ads/HouseNativeSdk.h"
#include "game/ads/NativeAdManager.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/FirebaseSDK.h"
#include "game/data/GunGameData.h"
#include "tests/game/ads/AdsFixture.h"

using testing_support::FindProp;
using testing_support::StepFrames;
using testing_support::StepUntilReal;
using testing_support::Tap;

namespace {
constexpr const char* kLayer = "Canvas_High/HouseAdLayer";

// Short delays keep the real waiting brief. The tests pass a fill rate of 1 for a network that
// fills and 0 for one that never does.
HouseAdConfig FastConfig(float fillRate) {
    HouseAdConfig c;
    c.initLatency = 0.01f;
    for (auto* f : {&c.rewarded, &c.interstitial, &c.appOpen, &c.banner, &c.mrec}) {
        f->latency = 0.01f;
        f->fillRate = fillRate;
    }
    c.rewarded.revenue = 0.004;
    // Long enough that a loaded machine still sees the ad up before its reward is due.
    c.rewardedSeconds = 3;
    c.interstitialSeconds = 1;
    c.seed = 7;
    return c;
}

// The real facade and adapter over the desktop house-ad network, whose callbacks come from its
// own worker thread.
class HouseAdsTest : public testing_support::EngineTest {
protected:
    // Takes the place of a SetUp because the fill rate differs between tests and has to be known
    // when the network is built.
    void Start(float fillRate) {
        AdsManager::pauseOnOther = AdsManager::resumeCanShow = AdsManager::canShowOpenAdOnStart = false;
        // The network goes in before the components exist, since the adapter initialises whichever
        // SDK is set once it starts.
        IMediationSdk::Set(std::make_unique<HouseAdNetwork>(FastConfig(fillRate)));
        capture = std::make_unique<testing_support::AnalyticsCapture>();
        ASSERT_TRUE(testing_support::LoadMainScene());
        AdsEventExecutor::Initialize();
        auto* analytics = engine::GameObject::Create("Analytics");
        analytics->AddComponent<AnalyticDataHelper>();
        analytics->AddComponent<FirebaseManager::FirebaseSDK>();
        auto* go = engine::GameObject::Create("AdsManager");
        adMax = go->AddComponent<AdMax>();
        ads = go->AddComponent<AdsManager>();
        // Initialisation is reported from the worker thread, so the number of frames it takes
        // isn't fixed. The wait is for the adapter's own flag.
        ASSERT_TRUE(StepUntilReal([&] { return adMax->initialized; }, 10));
    }
    // The scene is torn down before the network is replaced, so the components don't outlive the
    // SDK they use. The Java host is cleared here for the test that installs one.
    void TearDown() override {
        capture.reset();
        EngineTest::TearDown();
        IMediationSdk::Set(nullptr);
        engine::platform::JavaHost::Set(nullptr);
    }
    // Gives null when no full-screen ad is up, which the tests use as the check that the ad has
    // gone.
    HouseAdLayer* Layer() {
        auto* go = engine::GameObject::Find(kLayer);
        return go ? go->GetComponent<HouseAdLayer>() : nullptr;
    }
    AdMax* adMax = nullptr;
    AdsManager* ads = nullptr;
    std::unique_ptr<testing_support::AnalyticsCapture> capture;
    RecordingReceiver receiver;
};
}  // namespace

TEST_F(HouseAdsTest, ARewardedHouseAdIsShownCountedDownGrantedAndClosed) {
    Start(1.f);
    ads->IsAdVideoAvailable(true);
    ASSERT_TRUE(StepUntilReal([&] { return ads->IsAdVideoAvailable(false); }, 10));
    ads->ShowRewardAds(AdType::Continue, &receiver);
    ASSERT_NE(Layer(), nullptr);
    // The game stays at time scale 0 while the ad is up, yet the countdown still has to finish, so
    // it can't depend on scaled time.
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_EQ(
        engine::GameObject::Find(std::string(kLayer) + "/txt_Countdown")->GetComponent<engine::Text>()->text,
        "3");
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_reward_show_success") == 1; }, 10));
    EXPECT_TRUE(receiver.answers.empty()) << "not before the countdown ends";

    // Earned at the countdown's end; the screen hears of it once the ad is closed, so what the
    // reward starts does not run behind the ad.
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_reward_given") == 1; }, 10));
    // Gives an answer sent too early the frames it would need to arrive before the check that
    // there is none.
    StepFrames(2);
    EXPECT_TRUE(receiver.answers.empty()) << "not while the ad is up";
    EXPECT_NE(Layer(), nullptr) << "the ad stays until the player closes it";

    ASSERT_TRUE(Tap(std::string(kLayer) + "/btn_Close"));
    // The tap only starts the closing. The game resumes when the network's report has come back to
    // the main thread, so this waits on the time scale.
    ASSERT_TRUE(StepUntilReal([&] { return engine::Time::timeScale() == 1.f; }, 10));
    StepFrames(2);
    EXPECT_EQ(Layer(), nullptr);
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0], std::make_pair(true, AdType::Continue));
    EXPECT_EQ(*FindProp(*capture->Last("product", "ad_reward_close"), "isFinish"), AnalyticValue(true));
    // The impression is reported on its own path and may arrive after the close, so it gets its
    // own wait.
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_impression") == 1; }, 10));
    EXPECT_EQ(*FindProp(*capture->Last("product", "ad_impression"), "adtype"), AnalyticValue("rewarded"));
    EXPECT_TRUE(StepUntilReal([&] { return ads->IsAdVideoAvailable(false); }, 10)) << "the next one loads";
}

// The tap comes straight after the ad opens, well inside the 3 s countdown and far below the ten
// seconds that would earn a reward without a callback.
TEST_F(HouseAdsTest, ClosingARewardedAdBeforeItsCountdownEndsEarnsNothing) {
    Start(1.f);
    ads->IsAdVideoAvailable(true);
    ASSERT_TRUE(StepUntilReal([&] { return ads->IsAdVideoAvailable(false); }, 10));
    ads->ShowRewardAds(AdType::UnlockSong, &receiver);
    ASSERT_NE(Layer(), nullptr);
    ASSERT_TRUE(Tap(std::string(kLayer) + "/btn_Close"));
    ASSERT_TRUE(StepUntilReal([&] { return !receiver.answers.empty(); }, 10));
    EXPECT_EQ(receiver.answers[0], std::make_pair(false, AdType::UnlockSong));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(HouseAdsTest, AnInterstitialIsShownAndClosedAndTheNextOneLoads) {
    Start(1.f);
    // Asks the adapter for the load directly, so the test need not sit through the start-up delay
    // before the first interstitial.
    ads->adn->cacheInterstitialVideo();
    ASSERT_TRUE(StepUntilReal([&] { return ads->IsAdInterVideoAvailable(); }, 10));
    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    ASSERT_NE(Layer(), nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_inter_show_success") == 1; }, 10));
    ASSERT_TRUE(Tap(std::string(kLayer) + "/btn_Close"));
    // Both parts of the state must be undone: the pause and the adapter's record that an
    // interstitial is up.
    ASSERT_TRUE(StepUntilReal([&] { return engine::Time::timeScale() == 1.f && !adMax->isInterShow; }, 10));
    EXPECT_TRUE(StepUntilReal([&] { return ads->IsAdInterVideoAvailable(); }, 10));
    EXPECT_EQ(GunGameData::UserAdiShowCount(), 1);
}

TEST_F(HouseAdsTest, ANetworkThatNeverFillsReportsFailuresAndTheWaitingPlayerHearsNo) {
    Start(0.f);
    ads->ShowRewardAds(AdType::Continue, &receiver);
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_reward_request_fail") >= 1; }, 10));
    // Moves the clock past the limit instead of waiting in real time. The failed load was reported
    // before this, so the false comes from a network that really had nothing.
    engine::Clock::Advance(3.1);  // the player has waited out the facade's 3 s
    ASSERT_TRUE(StepUntilReal([&] { return !receiver.answers.empty(); }, 10));
    EXPECT_EQ(receiver.answers[0], std::make_pair(false, AdType::Continue));
    EXPECT_EQ(Layer(), nullptr);
}

// Whatever shape the window has (the phone's portrait, a wider window, a landscape desktop), the
// banner sits on the bottom edge across the screen and a full-screen ad keeps its close button,
// countdown and content on screen.
TEST_F(HouseAdsTest, TheBannerSitsOnTheBottomEdgeAndFullScreenAdsFitAnyWindow) {
    Start(1.f);
    ads->cacheBanner();
    ads->ShowBanner();
    auto* banner = engine::GameObject::Find("Canvas_High/HouseBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->activeSelf());
    auto* canvas = engine::GameObject::Find("Canvas_High")->GetComponent<engine::Canvas>();
    // Turns two opposite corners into a rectangle in screen pixels with y growing upwards, so a y
    // near 0 means the bottom edge.
    auto screenBox = [canvas](engine::GameObject* go) {
        const auto c = static_cast<engine::RectTransform*>(go->transform())->GetWorldCorners();
        const engine::Vec2 a = canvas->CanvasToScreenPoint(c[0]), b = canvas->CanvasToScreenPoint(c[2]);
        return engine::Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    for (auto [w, h] :
         {std::pair{540, 960}, std::pair{800, 960}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Screen::SetResolution(w, h);
        // No frame is stepped after the change of size, so the canvases are refitted by hand
        // before anything is measured.
        for (engine::Canvas* c : engine::Canvas::SortedRootCanvases()) c->FitToScreen();
        const engine::Rect b = screenBox(banner);
        EXPECT_NEAR(b.y, 0, 1) << "on the bottom edge";
        EXPECT_GE(b.x, -1);
        EXPECT_LE(b.x + b.width, w + 1);
        // The banner may take less than a quarter of the height: under 180 pixels in the 1280x720
        // window.
        EXPECT_LT(b.height, h / 4.f);

        // Opened directly and not through the facade, so only the layout is tested, with no pause
        // and no answer involved.
        HouseAdLayer* layer = HouseAdLayer::Open("A word from our game", 3);
        ASSERT_NE(layer, nullptr);
        for (const char* part : {"btn_Close", "txt_Countdown", "btn_Ad", "txt_Title"}) {
            const engine::Rect r = screenBox(layer->transform()->Find(part)->gameObject());
            EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.width <= w + 1 && r.y + r.height <= h + 1)
                << part << " off screen at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        }
        // Removed before the next size, so each window shape is measured on a newly opened layer.
        engine::DestroyImmediate(layer->gameObject());
    }
    ads->HideBanner();
    EXPECT_FALSE(banner->activeSelf());
}

TEST_F(HouseAdsTest, TheNativeStandInServesHouseAdsThroughTheMessagePath) {
    Start(1.f);
    HouseNativeConfig config;
    config.enabled = true;
    config.latency = 0.01f;
    config.fillRate = 1;
    config.seconds = 0.5f;
    engine::platform::JavaHost::Set(std::make_unique<HouseNativeSdkHost>(config));
    int closes = 0;
    auto sub = engine::Messages::Subscribe("NativeClose", [&](const engine::Message&) { ++closes; });
    NativeAdManager::LoadAds();
    ASSERT_TRUE(StepUntilReal([&] { return NativeAdManager::IsIntersReady(); }, 10));
    ASSERT_TRUE(StepUntilReal([&] { return capture->Count("product", "ad_native_load_success") == 1; }, 10));

    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    ASSERT_NE(Layer(), nullptr);
    StepFrames(2);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    auto* imp = capture->Last("product", "ad_impression");
    ASSERT_NE(imp, nullptr);
    // The placement in the event is the name passed to the show request, carried through the
    // native path.
    EXPECT_EQ(*FindProp(*imp, "placement"), AnalyticValue("overNative"));
    // A click does not close the ad: the close button is still there to tap afterwards.
    ASSERT_TRUE(Tap(std::string(kLayer) + "/btn_Ad"));
    StepFrames(1);
    EXPECT_EQ(capture->Count("product", "ad_native_click"), 1);
    ASSERT_TRUE(Tap(std::string(kLayer) + "/btn_Close"));
    StepFrames(1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    // The click is remembered until the ad is hidden, so the closing event can tell that the ad
    // was clicked.
    EXPECT_EQ(*FindProp(*capture->Last("product", "ad_native_hide"), "isClick"), AnalyticValue(1));
}
