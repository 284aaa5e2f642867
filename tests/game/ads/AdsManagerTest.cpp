/*
 * These tests drive the real facade and adapter from the calling side and from the SDK side at
 * once. A test marks a format as ready in the scripted SDK, makes a request through the facade,
 * fires SDK callbacks, and then reads the script's call list, the receiver's answers and the
 * captured events. Two kinds of time matter: Clock::Advance moves wall time, which the debounce,
 * the player's wait and the time an ad is open follow, while StepFrames and StepSeconds move game
 * time, which load retries and the start-up sequence follow. Work that crosses from an SDK
 * callback needs a stepped frame before it can be checked.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/JavaBridge.h"
#include "game/ads/AdMaxType.h"
#include "game/ads/NativeAdManager.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "tests/game/ads/AdsFixture.h"

using testing_support::FindProp;
using testing_support::StepFrames;
using testing_support::StepSeconds;

namespace {
// The last value is the revenue. Tests that check reported revenue build their own info instead of
// using this one.
const MediationAdInfo kInfo{"unit", "REWARDED", "net", "", 0.01};

// The native SDK behind the Android bridge, answering "ready" when told to and counting shows.
struct NativeHostDouble : engine::platform::JavaHost {
    // Both pointers lead to locals of the test, which can therefore change readiness and read the
    // show count after ownership of the double has passed to JavaHost::Set.
    bool* ready;
    int* shows;
    NativeHostDouble(bool* r, int* s) : ready(r), shows(s) {}
    engine::platform::JavaValue CallStatic(const std::string& cls, const std::string& method,
                                           const std::vector<engine::platform::JavaValue>&) override {
        // The handle's number has no meaning to the double, because Call ignores its handle
        // argument. Other static calls get an empty value.
        if (cls == "com.zentro.VelaSdk" && method == "Inst") return engine::platform::JavaHandle{7};
        return {};
    }
    engine::platform::JavaValue Call(engine::platform::JavaHandle, const std::string& method,
                                     const std::vector<engine::platform::JavaValue>&) override {
        // Readiness is read afresh on each query, so flipping the test's bool takes effect on the
        // next request. A show is only counted: the double sends no message back, so nothing
        // closes a native ad in these tests.
        if (method == "isAvailableInters") return *ready;
        if (method == "showSmartInters") ++*shows;
        return {};
    }
    engine::platform::JavaValue GetStatic(const std::string&, const std::string&) override { return {}; }
    engine::platform::JavaHandle New(const std::string&,
                                     const std::vector<engine::platform::JavaValue>&) override {
        return {};
    }
};
}  // namespace

// The limit is strict: a gap of exactly 3.0 s is still dropped, and 3.5 s passes. "Silently" means
// that the second receiver hears nothing at all, not even a false.
TEST_F(AdsTest, RewardedRequestsInsideThreeSecondsOfTheLastAreDroppedSilently) {
    struct Case {
        double gap;
        bool secondShown;
    };
    for (Case c : {Case{2.0, false}, Case{3.0, false}, Case{3.5, true}}) {
        SCOPED_TRACE(c.gap);
        // Clears the stamp left by the previous case, so the first request of each case gets
        // through and only the gap under test decides the second.
        ads->adsTime = engine::DateTime::MinValue();
        sdk->calls.clear();
        sdk->ready[MediationFormat::Rewarded] = true;
        RecordingReceiver first, second;
        ads->ShowRewardAds(AdType::Continue, &first);
        engine::Clock::Advance(c.gap);
        ads->ShowRewardAds(AdType::Skin, &second);
        EXPECT_EQ(sdk->Count("show", MediationFormat::Rewarded), c.secondShown ? 2 : 1);
        // A dropped request must leave the type of the running one alone. With a gap of 2 s the
        // type stays Continue, so the later answer still belongs to the first request.
        EXPECT_EQ(ads->rewardType, c.secondShown ? AdType::Skin : AdType::Continue);
        // Closing the ad delivers the pending answer while both receivers are still in scope. The
        // second one hears something only if its own request was accepted.
        Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
        EXPECT_TRUE(second.answers.empty() == !c.secondShown);
        engine::Clock::Advance(10);
    }
}

// What a screen asks before a rewarded request the debounce would drop: the seconds it still has
// to wait after an interstitial (the debounce is shared), through the game's one entry for ads.
TEST_F(AdsTest, TheWaitForARewardedRequestCountsFromTheLastInterstitial) {
    ads->adsTime = engine::DateTime::MinValue();
    // The game's entry point has a time stamp of its own beside the facade's, and both are put
    // back to the far past before the zero wait is checked.
    GunGlobalFunc::adsTime = engine::DateTime::MinValue();
    EXPECT_EQ(GunGlobalFunc::RewardAdWait(), 0);
    sdk->ready[MediationFormat::Interstitial] = true;
    ads->ShowInterstitialVideo(AdType::ShowInts, "reviveNative");
    EXPECT_NEAR(GunGlobalFunc::RewardAdWait(), 3, 1e-3);
    engine::Clock::Advance(2);
    EXPECT_NEAR(GunGlobalFunc::RewardAdWait(), 1, 1e-3);
    engine::Clock::Advance(1);
    // The wait goes 3, 1, just above 0, then 0 after another 0.01 s. It has to be positive at
    // exactly 3 s because the debounce still drops a request at that moment. A screen told 0 there
    // would send one that vanishes without an answer.
    EXPECT_GT(GunGlobalFunc::RewardAdWait(), 0) << "exactly 3 s is still inside";
    engine::Clock::Advance(0.01);
    EXPECT_EQ(GunGlobalFunc::RewardAdWait(), 0);
}

// The player's wait is wall time: frames alone (a paused game, a headless run far ahead of the
// network) never run it out.
TEST_F(AdsTest, ARewardedRequestWithNoAdWaitsUpToThreeSecondsThenSaysAdsNotReady) {
    // No format is marked ready, so the request can't show anything. It asks for a load and starts
    // the wait.
    ads->ShowRewardAds(AdType::UnlockSong, &receiver);
    EXPECT_EQ(sdk->Count("load", MediationFormat::Rewarded), 1) << "the adapter is asked to load one";
    StepSeconds(10);
    EXPECT_TRUE(receiver.answers.empty()) << "game time alone does not end the wait";
    // The two advances come to 2.8 s and then 3.1 s, on either side of the limit. Each is followed
    // by a frame because the wait is checked while frames run, not by the clock itself.
    engine::Clock::Advance(2.8);
    StepFrames(1);
    EXPECT_TRUE(receiver.answers.empty());
    engine::Clock::Advance(0.3);
    StepFrames(1);
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0], std::make_pair(false, AdType::UnlockSong));
    EXPECT_EQ(sdk->Count("show", MediationFormat::Rewarded), 0);
    EXPECT_NE(engine::GameObject::Find("Canvas_High")->transform()->Find("GunTipWindow"), nullptr)
        << "the tip shows";
    // Further frames would reveal a wait that was left running and answered a second time.
    StepSeconds(1);
    EXPECT_EQ(receiver.answers.size(), 1u) << "answered once only";
}

TEST_F(AdsTest, AnAdThatLoadsWhileThePlayerWaitsIsShown) {
    ads->ShowRewardAds(AdType::UnlockSong, &receiver);
    engine::Clock::Advance(1.5);
    StepFrames(1);
    // The ready flag changes without onLoaded being fired, so the ad can appear only because the
    // waiting request keeps asking whether one is available. At 1.5 s the wait is still inside its
    // limit.
    sdk->ready[MediationFormat::Rewarded] = true;
    StepFrames(2);
    EXPECT_EQ(sdk->Count("show", MediationFormat::Rewarded), 1);
    EXPECT_TRUE(receiver.answers.empty()) << "the answer comes with the ad's end";
    EXPECT_TRUE(AdsManager::pauseOnOther);
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game pauses under the ad";
}

// With no reward callback, the time the ad was open decides. The cases lie on either side of ten
// seconds: 12 s earns the reward and 8 s does not.
TEST_F(AdsTest, WithoutARewardCallbackTenSecondsOpenEarnTheReward) {
    struct Case {
        double openSeconds;
        bool rewarded;
    };
    for (Case c : {Case{12, true}, Case{8, false}}) {
        SCOPED_TRACE(c.openSeconds);
        // Takes the request well past the debounce that the previous case started. Without it the
        // second request could depend on how long the first ad was open.
        engine::Clock::Advance(60);
        sdk->ready[MediationFormat::Rewarded] = true;
        RecordingReceiver r;
        ads->ShowRewardAds(AdType::Continue, &r);
        // No onDisplayed is fired, so the open time has to count from the show. It is wall time,
        // since the game's own time is stopped under the ad.
        engine::Clock::Advance(c.openSeconds);
        Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_EQ(r.answers[0].first, c.rewarded);
        auto* close = capture->Last("product", "ad_reward_close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(*FindProp(*close, "isFinish"), AnalyticValue(c.rewarded));
        EXPECT_EQ(engine::Time::timeScale(), 1.f) << "dismissal resumes the game";
        EXPECT_FALSE(AdsManager::pauseOnOther);
    }
}

// Both the reward and the close could lead to an answer, and the receiver must get exactly one.
TEST_F(AdsTest, RewardThenCloseAnswersOnceAndReportsGivenBeforeClose) {
    sdk->ready[MediationFormat::Rewarded] = true;
    ads->ShowRewardAds(AdType::GetKey, &receiver);
    Fire(sdk->cb.rewarded.onReceivedReward, "unit", MediationReward{"coin", 1}, kInfo);
    Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0], std::make_pair(true, AdType::GetKey));
    auto names = capture->Names("product", "track");
    // The names are in the order in which they were captured, so comparing the positions of the
    // first matches compares the order of sending.
    auto given = std::find(names.begin(), names.end(), "ad_reward_given");
    auto close = std::find(names.begin(), names.end(), "ad_reward_close");
    ASSERT_NE(given, names.end());
    ASSERT_NE(close, names.end());
    EXPECT_LT(given, close);
    EXPECT_EQ(*FindProp(*capture->Last("product", "ad_reward_close"), "isFinish"), AnalyticValue(true));
    EXPECT_EQ(*FindProp(*capture->Last("product", "ad_reward_given"), "type"), AnalyticValue(AdType::GetKey));
}

// The receiver is a component that dies with its screen, while the facade has been given only its
// IAdRewarded side. The facade must notice the destruction before it answers, or it would call
// into a dead object.
TEST_F(AdsTest, AReceiverDestroyedWhileItsAdIsUpIsNotCalled) {
    struct ScreenReceiver : engine::Component, IAdRewarded {
        int* calls = nullptr;
        void OnAdRewarded(bool, AdType) override { ++*calls; }
    };
    // The counter lives in the test and not in the component, so it can still be read after the
    // screen is gone.
    int calls = 0;
    auto* screen = engine::GameObject::Create("Screen")->AddComponent<ScreenReceiver>();
    screen->calls = &calls;
    sdk->ready[MediationFormat::Rewarded] = true;
    ads->ShowRewardAds(AdType::Continue, screen);
    engine::DestroyImmediate(screen->gameObject());
    Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
    EXPECT_EQ(calls, 0);
}

TEST_F(AdsTest, AnInterstitialOneSecondAfterARewardedRequestIsDroppedUnlessTheNativeAdIsReady) {
    bool nativeReady = false;
    int nativeShows = 0;
    engine::platform::JavaHost::Set(std::make_unique<NativeHostDouble>(&nativeReady, &nativeShows));
    sdk->ready[MediationFormat::Rewarded] = true;
    sdk->ready[MediationFormat::Interstitial] = true;
    ads->ShowRewardAds(AdType::Continue, &receiver);
    engine::Clock::Advance(1);
    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    EXPECT_EQ(sdk->Count("show", MediationFormat::Interstitial), 0);
    // A dropped request must not be reported as an opportunity to show either, so the event is
    // checked as well as the show.
    EXPECT_EQ(capture->Count("product", "ad_inter_shouldshow"), 0);

    nativeReady = true;
    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    EXPECT_EQ(nativeShows, 1) << "the native placement is not debounced";
    EXPECT_EQ(NativeAdManager::_showType, "overNative");

    nativeReady = false;
    // This makes 1 + 3 = 4 s since the rewarded request, past the shared debounce. With the native
    // ad no longer ready, the request falls through to the mediation interstitial.
    engine::Clock::Advance(3);
    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    EXPECT_EQ(sdk->Count("show", MediationFormat::Interstitial), 1);
    auto* should = capture->Last("product", "ad_inter_shouldshow");
    ASSERT_NE(should, nullptr);
    EXPECT_EQ(*FindProp(*should, "type"), AnalyticValue("ShowInts"));
    engine::platform::JavaHost::Set(nullptr);
}

TEST_F(AdsTest, LeavingTheGameAndComingBackOffersAnAppOpenAd) {
    sdk->ready[MediationFormat::AppOpen] = true;
    engine::Engine::Instance().SetApplicationFocus(false);
    EXPECT_TRUE(AdsManager::resumeCanShow);
    engine::Engine::Instance().SetApplicationFocus(true);
    // The ad is shown within the focus call itself, as no frame is stepped. The native placement,
    // by contrast, waits for the next frame.
    EXPECT_EQ(sdk->Count("show", MediationFormat::AppOpen), 1);
    // The sum is 1 because this test never made a banner beforehand. Where one has been cached,
    // coming back gives both a destroyView and a create.
    EXPECT_EQ(
        sdk->Count("destroyView", MediationFormat::Banner) + sdk->Count("create", MediationFormat::Banner), 1)
        << "the banner is built again on return";
}

// A full-screen ad of ours can take the focus too, and that must not count as the player leaving.
// App-open is marked ready, so the zero shows can't be put down to a lack of ads.
TEST_F(AdsTest, LosingFocusUnderOurOwnAdKeepsResumeCanShow) {
    sdk->ready[MediationFormat::AppOpen] = true;
    sdk->ready[MediationFormat::Rewarded] = true;
    ads->ShowRewardAds(AdType::Continue, &receiver);
    ASSERT_TRUE(AdsManager::pauseOnOther);
    engine::Engine::Instance().SetApplicationFocus(false);
    engine::Engine::Instance().SetApplicationFocus(true);
    EXPECT_FALSE(AdsManager::resumeCanShow);
    EXPECT_EQ(sdk->Count("show", MediationFormat::AppOpen), 0);
}

// Both the native placement and the app-open ad are ready here, so the outcome shows which one is
// preferred and that the other is not shown as well.
TEST_F(AdsTest, ComingBackPrefersTheNativeOpenPlacementOnTheNextFrame) {
    bool nativeReady = true;
    int nativeShows = 0;
    engine::platform::JavaHost::Set(std::make_unique<NativeHostDouble>(&nativeReady, &nativeShows));
    sdk->ready[MediationFormat::AppOpen] = true;
    engine::Engine::Instance().SetApplicationFocus(false);
    engine::Engine::Instance().SetApplicationFocus(true);
    EXPECT_EQ(nativeShows, 0);
    StepFrames(1);
    EXPECT_EQ(nativeShows, 1);
    EXPECT_EQ(NativeAdManager::_showType, "openNative");
    EXPECT_EQ(sdk->Count("show", MediationFormat::AppOpen), 0);
    // The host holds pointers to this test's locals, so it is removed before they go out of scope.
    engine::platform::JavaHost::Set(nullptr);
}

TEST_F(AdsTest, InterstitialLoadFailuresBackOffTwoFourEightAndASuccessResets) {
    const std::string unit = AdMaxType::Interstitial();
    std::vector<float> waits;
    // Measures one retry in game time. The calls are cleared first, so the first load found is the
    // one that this failure caused.
    auto failAndWait = [&] {
        sdk->calls.clear();
        // Read before Fire, which steps a frame itself, so the measured wait can include that
        // frame. The tolerance of 0.05 s allows for it.
        float failedAt = engine::Time::time();
        Fire(sdk->cb.interstitial.onLoadFailed, unit, MediationError{204, "No Fill"});
        // An ASSERT inside a lambda leaves only the lambda. A retry that never comes therefore
        // shows up as a missing entry in the size check below.
        ASSERT_TRUE(testing_support::StepUntil(
            [&] { return sdk->Count("load", MediationFormat::Interstitial) > 0; }, 100));
        waits.push_back(sdk->Times("load", MediationFormat::Interstitial)[0] - failedAt);
    };
    for (int i = 0; i < 3; ++i) failAndWait();
    // A success puts the delay back to its start: the fourth failure waits 2 s where an unbroken
    // run would have waited 16 s.
    Fire(sdk->cb.interstitial.onLoaded, unit, kInfo);
    failAndWait();
    std::vector<float> expected = {2, 4, 8, 2};
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.05f) << "failure " << i;
    EXPECT_EQ(capture->Count("product", "ad_inter_request_fail"), 4);
}

// The delay doubles from 2 s and stops growing at 64 s: the sixth and the seventh failure both
// wait that long.
TEST_F(AdsTest, RewardedLoadFailuresBackOffUpToSixtyFourSeconds) {
    std::vector<float> waits;
    for (int i = 0; i < 7; ++i) {
        sdk->calls.clear();
        float failedAt = engine::Time::time();
        Fire(sdk->cb.rewarded.onLoadFailed, "unit", MediationError{204, "No Fill"});
        ASSERT_TRUE(testing_support::StepUntil(
            [&] { return sdk->Count("load", MediationFormat::Rewarded) > 0; }, 100));
        waits.push_back(sdk->Times("load", MediationFormat::Rewarded)[0] - failedAt);
    }
    std::vector<float> expected = {2, 4, 8, 16, 32, 64, 64};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.05f) << "failure " << i;
    auto* fail = capture->Last("product", "ad_reward_request_fail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(*FindProp(*fail, "errorMessage"), AnalyticValue("No Fill"));
}

TEST_F(AdsTest, ARewardedDisplayFailureResumesTheGameAnswersFalseAndReloadsAtOnce) {
    sdk->ready[MediationFormat::Rewarded] = true;
    ads->ShowRewardAds(AdType::Continue, &receiver);
    ASSERT_EQ(engine::Time::timeScale(), 0.f);
    // Forgets the calls made so far, so the load counted below is the one made because of the
    // failure.
    sdk->calls.clear();
    Fire(sdk->cb.rewarded.onDisplayFailed, "unit", MediationError{-1, "broken"}, kInfo);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(AdsManager::pauseOnOther);
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0], std::make_pair(false, AdType::Continue));
    // The load is there after the single frame that Fire steps. A display failure doesn't go
    // through the growing delay that load failures use.
    EXPECT_EQ(sdk->Count("load", MediationFormat::Rewarded), 1);
    Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
    EXPECT_EQ(receiver.answers.size(), 1u) << "a later close does not answer again";
}

TEST_F(AdsTest, AnInterstitialThatFailsToDisplayResumesAndReloadsNextFrame) {
    sdk->ready[MediationFormat::Interstitial] = true;
    ads->ShowInterstitialVideo(AdType::ShowInts, "overNative");
    ASSERT_EQ(sdk->Count("show", MediationFormat::Interstitial), 1);
    ASSERT_TRUE(adMax->isInterShow);
    ASSERT_EQ(engine::Time::timeScale(), 0.f);
    // The failed ad no longer counts as available, so the adapter finds nothing in stock when it
    // reloads.
    sdk->ready[MediationFormat::Interstitial] = false;
    sdk->calls.clear();
    Fire(sdk->cb.interstitial.onDisplayFailed, AdMaxType::Interstitial(), MediationError{-1, "x"}, kInfo);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(adMax->isInterShow);
    // One frame more than the rewarded format needs: the interstitial's reload is put off to the
    // frame after the failure is handled.
    StepFrames(1);
    EXPECT_EQ(sdk->Count("load", MediationFormat::Interstitial), 1);
}

TEST_F(AdsTest, DisplayReportsCountShowsAndRevenueReachesTheFacadeAFrameLater) {
    sdk->ready[MediationFormat::Interstitial] = true;
    ads->ShowInterstitialVideo(AdType::ShowInts, "");
    Fire(sdk->cb.interstitial.onDisplayed, "u", kInfo);
    Fire(sdk->cb.interstitial.onDisplayed, "u", kInfo);
    EXPECT_EQ(GunGameData::UserAdiShowCount(), 2);
    auto* user = capture->Last("product", "adiCount");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(capture->Count("event", "adi_show_success"), 2);

    // Called directly and not through Fire, so that the two frames can be told apart. In the first
    // the adapter receives the callback and queues it again, and in the second the facade reports
    // it.
    sdk->cb.interstitial.onRevenuePaid("u", MediationAdInfo{"u", "INTER", "net", "", 0.02});
    StepFrames(1);
    EXPECT_EQ(capture->Count("product", "ad_impression"), 0) << "the adapter re-queues revenue";
    StepFrames(1);
    auto* imp = capture->Last("product", "ad_impression");
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(*FindProp(*imp, "adtype"), AnalyticValue("inter"));
    EXPECT_EQ(*FindProp(*imp, "adrevenue"), AnalyticValue(0.02));
}

TEST_F(AdsTest, StartUpWaitsForTheSdkThenLoadsOpenInterstitialRewardedAndBanner) {
    StepSeconds(2);
    // SetUp has already run the adapter's init, but the script hasn't reported that the SDK
    // started, so time alone must not start any load.
    EXPECT_TRUE(sdk->calls.empty()) << "nothing loads before the SDK is ready";
    InitSdk();
    EXPECT_EQ(sdk->Count("load", MediationFormat::AppOpen), 1);
    // The formats start one after another in game time: app-open at once, the interstitial within
    // 4.1 s, the rewarded ad between 4.1 and 7.1 s, and the banner by about 10.1 s.
    StepSeconds(4.1f);
    EXPECT_EQ(sdk->Count("load", MediationFormat::Interstitial), 1);
    EXPECT_EQ(sdk->Count("load", MediationFormat::Rewarded), 0);
    StepSeconds(3);
    EXPECT_EQ(sdk->Count("load", MediationFormat::Rewarded), 1);
    StepSeconds(3);
    EXPECT_EQ(sdk->Count("create", MediationFormat::Banner), 1);
    EXPECT_EQ(capture->Count("product", "ad_mediation_init_success"), 1);
}

TEST_F(AdsTest, BannerCallsAreHonouredOnlyWhileAllowedAndNotFailed) {
    InitSdk();
    struct Case {
        bool allow;
        AdNetwork::BANNER_STATUS status;
        int shows;
        AdNetwork::BANNER_STATUS reported;
    };
    using S = AdNetwork::BANNER_STATUS;
    // Being disallowed overrides the adapter's state: the second case has a banner that is
    // LOADING, yet the facade reports FAILED and passes no show on.
    for (Case c : {Case{true, S::LOADING, 1, S::LOADING}, Case{false, S::LOADING, 0, S::FAILED},
                   Case{true, S::FAILED, 0, S::FAILED}}) {
        SCOPED_TRACE(int(c.status) * 10 + c.allow);
        sdk->calls.clear();
        ads->allowBanner = c.allow;
        adMax->bannerStatus = c.status;
        ads->ShowBanner();
        EXPECT_EQ(sdk->Count("showView", MediationFormat::Banner), c.shows);
        EXPECT_EQ(ads->IsBannerShow, c.shows == 1);
        EXPECT_EQ(ads->GetBannerStatus(), c.reported);
        ads->HideBanner();
        // Hiding is gated like showing, so a refused banner gets neither call.
        EXPECT_EQ(sdk->Count("hideView", MediationFormat::Banner), c.shows);
        // Reset by hand so that the next case starts from a banner that is not shown.
        ads->IsBannerShow = false;
    }
}

TEST_F(AdsTest, ComingBackRebuildsTheBannerAndShowsItAgainWhenWanted) {
    InitSdk();
    ads->cacheBanner();
    ads->ShowBanner();
    sdk->calls.clear();
    AdsManager::pauseOnOther = true;  // our own ad covered the game: no app-open offer
    engine::Engine::Instance().SetApplicationFocus(true);
    std::vector<std::string> order;
    // Only the banner's calls are kept, in the order made. The old view has to be destroyed before
    // the new one is created, and shown again because ShowBanner was called earlier.
    for (auto& c : sdk->calls)
        if (c.format == MediationFormat::Banner) order.push_back(c.what);
    EXPECT_EQ(order, (std::vector<std::string>{"destroyView", "create", "showView"}));
}

TEST_F(AdsTest, ASecondInitIsRefusedWithAnError) {
    InitSdk();
    // Lowered after the first init, so it can rise again only if the second init gets as far as
    // the SDK.
    sdk->initializeCalled = false;
    adMax->init();
    EXPECT_FALSE(sdk->initializeCalled);
    EXPECT_TRUE(log_.Contains("already initialised"));
}

TEST_F(AdsTest, AnAppOpenAdLoadedAtStartIsShownOnlyWhenAskedForAndTheLoadingScreenHears) {
    int heard = 0;
    // The callback is static and captures a local by reference, so it is cleared at the end of the
    // test. It hears of both loads, including the one that isn't shown.
    AdsManager::onOpenLoadSucceed = [&] { ++heard; };
    sdk->ready[MediationFormat::AppOpen] = true;
    Fire(sdk->cb.appOpen.onLoaded, "open", kInfo);
    EXPECT_EQ(sdk->Count("show", MediationFormat::AppOpen), 0);
    AdsManager::canShowOpenAdOnStart = true;
    Fire(sdk->cb.appOpen.onLoaded, "open", kInfo);
    EXPECT_EQ(sdk->Count("show", MediationFormat::AppOpen), 1);
    // Showing the ad uses up the request, so a later load in the same session won't bring up
    // another ad by itself.
    EXPECT_FALSE(AdsManager::canShowOpenAdOnStart) << "once only";
    EXPECT_EQ(heard, 2);
    AdsManager::onOpenLoadSucceed = nullptr;
}

TEST_F(AdsTest, AppOpenRevenueIsReportedDirectlyAndNotToTheFacade) {
    Fire(sdk->cb.appOpen.onRevenuePaid, "open", MediationAdInfo{"open", "APPOPEN", "net", "", 0.003});
    auto* imp = capture->Last("product", "ad_impression");
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(*FindProp(*imp, "adtype"), AnalyticValue("opanad"));
    EXPECT_EQ(*FindProp(*imp, "adrevenue"), AnalyticValue(0.003));
    // Interstitial revenue takes two frames to reach the facade. Stepping two more here would
    // expose a second report by that route.
    StepFrames(2);
    EXPECT_EQ(capture->Count("product", "ad_impression"), 1);
}
