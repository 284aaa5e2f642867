/*
 * Carries ad requests down to the current mediation SDK and brings its callbacks back up to the
 * facade. BuildCallbacks binds the handlers that act on SDK events through a queue drained on the
 * main thread, so they can change the retry counters and the shared pause flags without locks. A
 * load that succeeds clears its format's failure count; one that fails raises the count and starts
 * a routine that loads again after RetryDelay. Once a full-screen ad closes, its handler arranges
 * the next load, so the formats keep themselves stocked after the first request. init has to run
 * first, because it creates the shared self-reference that the callbacks hold.
 */
#include "game/ads/AdMax.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/text/Format.h"
#include "game/ads/AdMaxType.h"
#include "game/ads/AdsEventExecutor.h"
#include "game/ads/AdsManager.h"
#include "game/analytics/AnalyticDataHelper.h"

ENGINE_COMPONENT(AdMax);

namespace {
void Log(const std::string& line) {
    engine::Log::Debug("[AdManager] " + line);
}
IMediationSdk& Sdk() {
    return IMediationSdk::Current();
}
// May return null, so each handler tests the result before reporting to it.
AdsManager* Facade() {
    return AdsManager::Instance();
}

// Wraps a handler so that the SDK may call it from any thread: the call is queued and runs on
// the main thread next frame, and not at all once the adapter is gone.
template <class... A>
std::function<void(const A&...)> OnMain(std::shared_ptr<engine::Ref<AdMax>> self,
                                        void (AdMax::*method)(const A&...)) {
    // The outer lambda runs on whichever thread the SDK uses and touches only the shared holder
    // and the arguments. The arguments are captured by value because the SDK's references need not
    // outlive the callback, while the queued call runs later.
    return [self, method](const A&... args) {
        AdsEventExecutor::ExecuteInUpdate([self, method, ... copies = args] {
            // The holder is read when the queued call runs, not when it is queued, so an adapter
            // destroyed in between is skipped.
            if (AdMax* adapter = self->get()) (adapter->*method)(copies...);
        });
    };
}
}  // namespace

void AdMax::Configure(const engine::Props& props) {
    // The member's present value is handed over as the fallback, so a key the template leaves out
    // keeps the default from the class. An appKey still empty after this is filled in by init.
    hasBanner = props.Bool("hasBanner", hasBanner);
    appKey = props.String("appKey", appKey);
}

void AdMax::OnDestroy() {
    // Clears the reference inside the shared holder, not just this component's pointer to it: the
    // callbacks keep the holder alive and must find null there. The holder does not exist if init
    // never ran.
    if (self_) self_->reset();
}

float AdMax::RetryDelay(int failures) {
    // Two to the power of the failure count, capped at 6: one failure gives 2 s, three give 8 s,
    // and six or more stay at 64 s. A count of 0 gives 1 s.
    return std::pow(2.f, float(std::min(failures, 6)));
}

MediationCallbacks AdMax::BuildCallbacks() {
    // self_ must already be set, since each wrapper copies that pointer now and dereferences it
    // when an event arrives.
    MediationCallbacks cb;
    cb.appOpen.onHidden = OnMain(self_, &AdMax::OnAppOpenDismissedEvent);
    cb.appOpen.onLoaded = OnMain(self_, &AdMax::OnAppOpenAdLoadedEvent);
    cb.appOpen.onLoadFailed = OnMain(self_, &AdMax::OnAppOpenLoadFailedEvent);
    cb.appOpen.onRevenuePaid = OnMain(self_, &AdMax::OnAppOpenRevenuePaidEvent);

    cb.interstitial.onLoaded = OnMain(self_, &AdMax::OnInterstitialLoadedEvent);
    cb.interstitial.onLoadFailed = OnMain(self_, &AdMax::OnInterstitialFailedEvent);
    cb.interstitial.onDisplayFailed = OnMain(self_, &AdMax::InterstitialFailedToDisplayEvent);
    cb.interstitial.onDisplayed = OnMain(self_, &AdMax::InterstitialDisplayEvent);
    cb.interstitial.onHidden = OnMain(self_, &AdMax::OnInterstitialDismissedEvent);
    cb.interstitial.onClicked = OnMain(self_, &AdMax::InterstitialAdClickedEvent);
    cb.interstitial.onRevenuePaid = OnMain(self_, &AdMax::OnAdRevenuePaidEvent);

    cb.rewarded.onLoaded = OnMain(self_, &AdMax::OnRewardedAdLoadedEvent);
    cb.rewarded.onLoadFailed = OnMain(self_, &AdMax::OnRewardedAdFailedEvent);
    cb.rewarded.onDisplayFailed = OnMain(self_, &AdMax::OnRewardedAdFailedToDisplayEvent);
    cb.rewarded.onDisplayed = OnMain(self_, &AdMax::OnRewardedAdDisplayedEvent);
    cb.rewarded.onClicked = OnMain(self_, &AdMax::OnRewardedAdClickedEvent);
    cb.rewarded.onHidden = OnMain(self_, &AdMax::OnRewardedAdDismissedEvent);
    cb.rewarded.onReceivedReward = OnMain(self_, &AdMax::OnRewardedAdReceivedRewardEvent);
    cb.rewarded.onRevenuePaid = OnMain(self_, &AdMax::OnAdRevenuePaidEvent);

    // The medium rectangle's own events carry nothing the game acts on; its revenue does.
    cb.mrec.onLoaded = [](const std::string&, const MediationAdInfo&) {};
    // These empty handlers skip the main-thread queue, which is harmless because they touch no
    // state.
    cb.mrec.onLoadFailed = [](const std::string&, const MediationError&) {};
    cb.mrec.onClicked = [](const std::string&, const MediationAdInfo&) {};
    cb.mrec.onExpanded = [](const std::string&, const MediationAdInfo&) {};
    cb.mrec.onCollapsed = [](const std::string&, const MediationAdInfo&) {};
    cb.mrec.onRevenuePaid = OnMain(self_, &AdMax::OnAdRevenuePaidEvent);
    cb.banner.onRevenuePaid = OnMain(self_, &AdMax::OnAdRevenuePaidEvent);

    // The local copy lets the lambda capture the holder instead of `this`, giving start-up the
    // same main-thread hop and liveness check as the other events.
    auto self = self_;
    cb.onSdkInitialized = [self] {
        AdsEventExecutor::ExecuteInUpdate([self] {
            if (AdMax* adapter = self->get()) adapter->OnSdkInitializedEvent();
        });
    };
    return cb;
}

void AdMax::init() {
    // The flag is raised by OnSdkInitializedEvent, not by this method, so the test reflects the
    // SDK's own report that it has started.
    if (initialized) {
        engine::Log::Error("[AdManager] the mediation SDK is already initialised");
        return;
    }
    if (appKey.empty()) appKey = AdMaxType::SdkKey();
    // Made once and kept, so callbacks from any earlier call share the same holder and OnDestroy
    // silences them all.
    if (!self_) self_ = std::make_shared<engine::Ref<AdMax>>(this);
    Sdk().SetSdkKey(appKey);
    Sdk().InitializeSdk();
    // Creates the map entry for this unit. The load handlers look units up with find and never
    // insert, so without the entry failures would go uncounted and the back-off would stay at 1 s.
    _retryInterAttempts[AdMaxType::Interstitial()] = 0;
    Sdk().SetCallbacks(BuildCallbacks());
    Sdk().SetMuted(true);
    Sdk().SetCreativeDebuggerEnabled(false);
}

void AdMax::OnSdkInitializedEvent() {
    initialized = true;
    Log("mediation SDK initialised");
    AnalyticDataHelper::Track(EventName::ad_mediation_init_success);
}

bool AdMax::isAdVideoAvailable() {
    bool ready = Sdk().IsAdReady(MediationFormat::Rewarded, AdMaxType::Rewarded());
    Log(std::string("isAdVideoAvailable ") + (ready ? "True" : "False"));
    return ready;
}

void AdMax::cacheAdVideo() {
    Log("cacheAdVideo " + AdMaxType::Rewarded());
    // There is no readiness test here, unlike the interstitial path: each call issues a load and
    // reports a request, retries included.
    Sdk().LoadAd(MediationFormat::Rewarded, AdMaxType::Rewarded());
    AnalyticDataHelper::Track(EventName::ad_reward_request);
}

void AdMax::showAdVideo() {
    showAdVideo(AdMaxType::Rewarded());
}

void AdMax::showAdVideo(const std::string& adUnit) {
    Log("showAdVideo " + adUnit);
    // Switched off before the ad is asked for; the dismissed and failed-to-display handlers switch
    // it back on.
    AdsManager::ToggleGameActivities(false);
    Sdk().ShowAd(MediationFormat::Rewarded, AdMaxType::Rewarded());
}

bool AdMax::isInterstitialVideoAvailable() {
    return Sdk().IsAdReady(MediationFormat::Interstitial, AdMaxType::Interstitial());
}

void AdMax::cacheInterstitialVideo() {
    // With an ad already in hand nothing is loaded, and no request is reported either, which keeps
    // the request count in step with real loads.
    if (isInterstitialVideoAvailable()) return;
    Sdk().LoadAd(MediationFormat::Interstitial, AdMaxType::Interstitial());
    AnalyticDataHelper::Track(EventName::ad_inter_request);
    Log("cacheInterstitialVideo " + AdMaxType::Interstitial());
}

void AdMax::showInterstitialVideo(AdType type) {
    isInterShow = true;
    if (isInterstitialVideoAvailable()) {
        Sdk().ShowAd(MediationFormat::Interstitial, AdMaxType::Interstitial());
        Log("showInterstitialVideo " + AdMaxType::Interstitial());
        // Accepted moments ago, so the facade's debounce drops it: this only gives the native SDK
        // its chance at the unnamed placement.
        if (AdsManager* facade = Facade()) facade->ShowInterstitialVideo(type, "");
    }
    AdsManager::ToggleGameActivities(false);
}

void AdMax::cacheBanner() {
    if (hasBanner) InitializeBanner();
}

void AdMax::InitializeBanner() {
    Sdk().CreateView(MediationFormat::Banner, AdMaxType::Banner(), MediationViewPosition::BottomCenter);
    // Alpha 0 makes the strip behind the banner fully transparent.
    Sdk().SetViewBackgroundColor(MediationFormat::Banner, AdMaxType::Banner(), engine::Color(0, 0, 0, 0));
    bannerCreated_ = true;
}

void AdMax::InitializeMRecAds() {
    Sdk().CreateView(MediationFormat::MRec, AdMaxType::MRec, MediationViewPosition::Centered);
}

void AdMax::showBanner() {
    if (hasBanner && initialized) Sdk().ShowView(MediationFormat::Banner, AdMaxType::Banner());
}

void AdMax::hideBanner() {
    if (hasBanner && initialized) Sdk().HideView(MediationFormat::Banner, AdMaxType::Banner());
}

void AdMax::destroyBanner() {
    // Makes a repeated call, or one before any banner was created, do nothing.
    if (!bannerCreated_) return;
    Sdk().DestroyView(MediationFormat::Banner, AdMaxType::Banner());
    bannerCreated_ = false;
}

void AdMax::showDebugView() {
    Log("showDebugView");
    Sdk().SetVerboseLogging(true);
    Sdk().ShowMediationDebugger();
}

float AdMax::GetBannerHeight() {
    if (Sdk().IsTablet()) return 90;
    // On phones the height follows the screen density, at half the dpi: 320 dpi gives 160. Tablets
    // use the fixed 90 above.
    return engine::Screen::dpi() * 50 * 0.01f;
}

void AdMax::showMRec() {
    if (initialized) Sdk().ShowView(MediationFormat::MRec, AdMaxType::MRec);
}

void AdMax::hideMRec() {
    if (initialized) Sdk().HideView(MediationFormat::MRec, AdMaxType::MRec);
}

void AdMax::loadOpenAd() {
    CacheOpenAd();
}

void AdMax::showOpenAd() {
    // Does nothing when no ad is ready, and does not start a load; CacheOpenAd does that.
    if (Sdk().IsAdReady(MediationFormat::AppOpen, AdMaxType::OpenAd()))
        Sdk().ShowAd(MediationFormat::AppOpen, AdMaxType::OpenAd());
}

void AdMax::CacheOpenAd() {
    if (!Sdk().IsAdReady(MediationFormat::AppOpen, AdMaxType::OpenAd()))
        Sdk().LoadAd(MediationFormat::AppOpen, AdMaxType::OpenAd());
}

engine::Routine AdMax::CallAfter(float seconds, void (AdMax::*method)()) {
    co_await engine::Seconds(seconds);
    (this->*method)();
}

// The unit id is taken by value because the routine outlives the handler that started it, whose
// string reference would be gone after the first wait.
engine::Routine AdMax::DelayLoadInterstitial(std::string adUnitId, float waitTime) {
    if (waitTime > 0)
        co_await engine::Seconds(waitTime);
    else
        co_await engine::NextFrame();
    // Tested after the wait, since another load may have filled the slot meanwhile; in that case
    // neither a load nor a request report is made.
    if (!Sdk().IsAdReady(MediationFormat::Interstitial, adUnitId)) {
        Sdk().LoadAd(MediationFormat::Interstitial, adUnitId);
        AnalyticDataHelper::Track(EventName::ad_inter_request);
    }
    Log(engine::text::Format("DelayLoadInterstitial {0} Wait Time {1}", adUnitId, waitTime));
}

// --- interstitial ---

void AdMax::OnInterstitialLoadedEvent(const std::string& unit, const MediationAdInfo&) {
    if (auto it = _retryInterAttempts.find(unit); it != _retryInterAttempts.end()) it->second = 0;
    if (AdsManager* facade = Facade()) facade->InterstitialAdReadyEvent();
    Log("OnInterstitialLoadedEvent " + unit);
}

void AdMax::OnInterstitialFailedEvent(const std::string& unit, const MediationError& error) {
    if (AdsManager* facade = Facade()) facade->InterstitialAdLoadFailedEvent(error.message);
    // Stays 0 for a unit without a map entry, giving a 1 s wait. For the seeded unit the count is
    // raised first, so the first failure in a row waits 2 s and the second 4 s.
    _retryInterAttempt = 0;
    if (auto it = _retryInterAttempts.find(unit); it != _retryInterAttempts.end()) {
        ++it->second;
        _retryInterAttempt = it->second;
    }
    StartRoutine(DelayLoadInterstitial(unit, RetryDelay(_retryInterAttempt)));
    AdsManager::ToggleGameActivities(true);
}

void AdMax::InterstitialFailedToDisplayEvent(const std::string& unit, const MediationError& error,
                                             const MediationAdInfo&) {
    AdsManager::ToggleGameActivities(true);
    // A display failure is not a load failure, so it leaves the back-off count alone and reloads
    // on the next frame.
    StartRoutine(DelayLoadInterstitial(unit, 0));
    isInterShow = false;
    AdsManager::pauseOnOther = false;
    Log("InterstitialFailedToDisplayEvent " + unit + " " + error.message);
}

void AdMax::InterstitialDisplayEvent(const std::string& unit, const MediationAdInfo&) {
    if (AdsManager* facade = Facade()) facade->InterstitialAdShowEvent();
    Log("InterstitialDisplayEvent " + unit);
}

void AdMax::OnInterstitialDismissedEvent(const std::string& unit, const MediationAdInfo&) {
    isInterShow = false;
    // The game is resumed before the facade hears of the close, so whatever reacts to that event
    // runs with activities already on.
    AdsManager::ToggleGameActivities(true);
    if (AdsManager* facade = Facade()) facade->InterstitialAdClosedEvent();
    StartRoutine(DelayLoadInterstitial(unit, 0));
    AdsManager::pauseOnOther = false;
    Log("OnInterstitialDismissedEvent " + unit);
}

void AdMax::InterstitialAdClickedEvent(const std::string& unit, const MediationAdInfo&) {
    if (AdsManager* facade = Facade()) facade->InterstitialAdClickedEvent();
    Log("InterstitialAdClickedEvent " + unit);
}

// --- rewarded ---

void AdMax::OnRewardedAdLoadedEvent(const std::string&, const MediationAdInfo&) {
    _retryRewardAttempt = 0;
    if (AdsManager* facade = Facade()) facade->RewardedVideoAdLoadedEvent();
}

void AdMax::OnRewardedAdFailedEvent(const std::string&, const MediationError& error) {
    ++_retryRewardAttempt;
    // LoadRewardedAd goes through cacheAdVideo, so each retry is also reported as a request. The
    // count was raised just above, making the first wait 2 s.
    StartRoutine(CallAfter(RetryDelay(_retryRewardAttempt), &AdMax::LoadRewardedAd));
    AdsManager::ToggleGameActivities(true);
    if (AdsManager* facade = Facade()) facade->RewardedVideoAdFailedEvent(error.message);
}

void AdMax::OnRewardedAdDisplayedEvent(const std::string& unit, const MediationAdInfo&) {
    Log("OnRewardedAdDisplayedEvent " + unit);
    if (AdsManager* facade = Facade()) facade->RewardedAdDisplayedEvent();
}

void AdMax::OnRewardedAdClickedEvent(const std::string& unit, const MediationAdInfo&) {
    Log("OnRewardedAdClickedEvent " + unit);
    if (AdsManager* facade = Facade()) facade->RewardedVideoClickedEvent();
}

void AdMax::OnRewardedAdReceivedRewardEvent(const std::string&, const MediationReward&,
                                            const MediationAdInfo&) {
    // The reward's own details are dropped; the facade learns only that one was earned. Closing
    // arrives as a separate event.
    if (AdsManager* facade = Facade()) facade->RewardedVideoAdRewardedEvent(true);
}

void AdMax::OnRewardedAdDismissedEvent(const std::string& unit, const MediationAdInfo&) {
    Log("OnRewardedAdDismissedEvent " + unit);
    // The next ad is requested straight away, with no delay routine. The failure count is not
    // touched here; only a successful load resets it.
    cacheAdVideo();
    AdsManager::ToggleGameActivities(true);
    if (AdsManager* facade = Facade()) facade->RewardedVideoAdClosedEvent();
    AdsManager::pauseOnOther = false;
}

void AdMax::OnRewardedAdFailedToDisplayEvent(const std::string& unit, const MediationError& error,
                                             const MediationAdInfo&) {
    Log("OnRewardedAdFailedToDisplayEvent " + unit + " " + error.message);
    cacheAdVideo();
    AdsManager::pauseOnOther = false;
    AdsManager::ToggleGameActivities(true);
    if (AdsManager* facade = Facade()) facade->RewardedVideoAdShowFailedEvent(unit);
}

// --- app-open ---

void AdMax::OnAppOpenAdLoadedEvent(const std::string&, const MediationAdInfo&) {
    _retryOpenAdAttempt = 0;
    if (AdsManager* facade = Facade()) facade->OnAppOpenAdLoadedEvent();
}

void AdMax::OnAppOpenLoadFailedEvent(const std::string&, const MediationError&) {
    ++_retryOpenAdAttempt;
    StartRoutine(CallAfter(RetryDelay(_retryOpenAdAttempt), &AdMax::CacheOpenAd));
    AdsManager::pauseOnOther = false;
    if (AdsManager* facade = Facade()) facade->OnAppOpenAdLoadFailedEvent();
}

void AdMax::OnAppOpenDismissedEvent(const std::string&, const MediationAdInfo&) {
    _retryOpenAdAttempt = 0;
    // A fixed 1 s pause, not the back-off, because the ad was shown and nothing failed.
    StartRoutine(CallAfter(1.f, &AdMax::CacheOpenAd));
    AdsManager::pauseOnOther = false;
}

void AdMax::OnAppOpenRevenuePaidEvent(const std::string&, const MediationAdInfo& info) {
    // App-open revenue goes straight to analytics, whereas the other formats report theirs through
    // the facade in OnAdRevenuePaidEvent.
    AnalyticDataHelper::Track(
        "ad_impression",
        {{"adtype", "opanad"}, {"adrevenue", info.revenue}, {"unitid", AdMaxType::OpenAd()}});
}

void AdMax::OnAdRevenuePaidEvent(const std::string&, const MediationAdInfo& info) {
    Log("OnAdRevenuePaidEvent");
    // Already on the main thread here; this queues a second time. The info is copied and the
    // facade looked up when the call runs, so the report does not depend on this adapter still
    // existing.
    AdsEventExecutor::ExecuteInUpdate([info] {
        if (AdsManager* facade = AdsManager::Instance()) facade->AdRevenuePaidEvent(info);
    });
}
