/*
 * Passes ad requests from the screens to the current adapter `adn`, and the adapter's events back
 * to the requesting screen and to analytics. Start picks the adapter, and a routine loads the
 * formats one after another once the SDK is up. A rewarded request is kept in `source` and
 * `rewardType` until the ad closes, fails to show or cannot be had, and is then answered. Rewarded
 * and interstitial requests share the timestamp `adsTime`, so one holds back the other. Regaining
 * focus reloads the banner and, unless `pauseOnOther` is set, may bring an app-open ad.
 */
#include "game/ads/AdsManager.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/text/Ascii.h"
#include "engine/text/Format.h"
#include "game/ads/AdsEventExecutor.h"
#include "game/ads/GlobalAdHooks.h"
#include "game/ads/NativeAdManager.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/Event_Adjust_Type.h"
#include "game/analytics/RevenueHelper.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(AdsManager);

namespace {
void Log(const std::string& line) {
    engine::Log::Debug("[AdManager] " + line);
}
std::string Bool(bool b) {
    return b ? "True" : "False";
}
}  // namespace

AdsManager* AdsManager::Instance() {
    if (!instance) instance = engine::Ref<AdsManager>(engine::FindObjectOfType<AdsManager>());
    return instance.get();
}

AdsManager::AdsManager() : lastDateTime(engine::Clock::Now()) {}

void AdsManager::Configure(const engine::Props& props) {
    allowBanner = props.Bool("allowBanner", allowBanner);
}

void AdsManager::Awake() {
    instance = engine::Ref<AdsManager>(this);
    // From now on every screen's rewarded request goes through this facade.
    InstallGlobalAdHooks();
    if (!mainAdn) mainAdn = GetComponent<AdNetwork>();
}

void AdsManager::OnDestroy() {
    // A newer facade may have taken over `instance` in its own Awake, and the old one must not
    // clear it.
    if (instance.get() == this) instance.reset();
}

void AdsManager::Start() {
    // The boot component starts the relay too; the adapter's callbacks die silently without it.
    AdsEventExecutor::Initialize();
    adn = mainAdn;
    if (!adn) {
        Log("no ad network in the scene");
        return;
    }
    adn->init();
    NativeAdManager::Initialize();
    StartRoutine(PrepareVideo(3.f));
}

// Spreads the loads out. With the 3 s delay from Start, counted from the moment the SDK is up:
// app-open at about 0 s, native at 1 s, interstitial at 4 s, rewarded at 7 s and banner at 10 s.
// If a rewarded ad is already there at 4 s, its step is skipped and the banner comes at 7 s.
engine::Routine AdsManager::PrepareVideo(float delay) {
    while (!adn->initialized) co_await engine::NextFrame();
    adn->loadOpenAd();
    co_await engine::Seconds(1.f);
    engine::Log::Debug("NativeAdManager.LoadAds");
    NativeAdManager::LoadAds();
    co_await engine::Seconds(delay);
    adn->cacheInterstitialVideo();
    if (!adn->isAdVideoAvailable()) {
        co_await engine::Seconds(delay);
        adn->cacheAdVideo();
    }
    co_await engine::Seconds(delay);
    adn->cacheBanner();
}

engine::Routine AdsManager::PrepareShowBanner() {
    co_await engine::Seconds(1.f);
    adn->cacheBanner();
}

double AdsManager::SecondsSinceAdsTime() const {
    return engine::Clock::Now().SecondsSince(adsTime);
}

// Remembers the receiver together with a token that expires when an engine object is destroyed. A
// receiver that is not an engine::Object has no token, so it must stay alive until it is answered
// or replaced. Null clears all three fields.
void AdsManager::SetSource(IAdRewarded* src) {
    source = src;
    auto* object = dynamic_cast<engine::Object*>(src);
    sourceIsObject_ = object != nullptr;
    sourceToken_ = object ? object->AliveToken() : std::weak_ptr<char>();
}

IAdRewarded* AdsManager::LiveSource() const {
    if (!source) return nullptr;
    // `sourceIsObject_` is tested first because the empty token of a plain receiver also counts as
    // expired.
    if (sourceIsObject_ && sourceToken_.expired()) return nullptr;
    return source;
}

void AdsManager::AnswerSource(bool rewarded, AdRefusal why) {
    IAdRewarded* src = LiveSource();
    // The request is cleared before the receiver is called, so a new request made inside
    // OnAdRewarded is not wiped afterwards, and a second event finds nobody left to answer.
    SetSource(nullptr);
    if (!src) return;
    if (!rewarded) src->lastRefusal = why;
    src->OnAdRewarded(rewarded, rewardType);
}

double AdsManager::RewardAdsWait() const {
    return GunGlobalFunc::DebounceWait(adsTime);
}

void AdsManager::ShowRewardAds(AdType type, IAdRewarded* src) {
    // A request inside the debounce is dropped without any answer to `src`; RewardAdsWait lets the
    // caller find out beforehand.
    if (RewardAdsWait() <= 0) {
        adsTime = engine::Clock::Now();
        ShowRewardAds(type, src, true);
    }
}

// Shows a loaded ad at once, otherwise asks for a load. With `wait` true the answer is put off to
// WatingRewardedVideo, which calls back here with false; that second attempt either shows an ad or
// refuses, so the two methods cannot loop.
void AdsManager::ShowRewardAds(AdType type, IAdRewarded* src, bool wait) {
    SetSource(src);
    rewardType = type;
    if (!adn) {
        AnswerSource(false);
        return;
    }
    if (adn->isAdVideoAvailable()) {
        // Cleared before the ad is shown, so the reward of an earlier ad does not count for this
        // one.
        isRewarded = false;
        adn->showAdVideo();
        pauseOnOther = true;
        return;
    }
    adn->cacheAdVideo();
    if (wait) {
        // One wait at a time: a second one would answer the newer receiver twice.
        if (waiting_) StopRoutine(waiting_);
        waiting_ = StartRoutine(WatingRewardedVideo());
        return;
    }
    AnswerSource(false);
    GunTipWindow::Show("Ads not ready");
}

// The player waits for the ad, so the wait is wall time: game time stands still under a pause
// and runs far ahead of the network in a headless run, while the ad loads at the network's pace.
engine::Routine AdsManager::WatingRewardedVideo() {
    const engine::DateTime start = engine::Clock::Now();
    while (true) {
        if (engine::Clock::Now().SecondsSince(start) >= 3.0) break;
        if (adn->isAdVideoAvailable()) break;
        co_await engine::NextFrame();
    }
    // Cleared before the last attempt, because a receiver refused there may ask again at once and
    // would otherwise stop the routine it is being called from.
    waiting_ = {};
    // SetSource casts the pointer it gets, so a screen destroyed during the wait has to become
    // null here first.
    ShowRewardAds(rewardType, LiveSource(), false);
}

// A ready native placement replaces the interstitial and leaves `adsTime` alone. Otherwise an
// interstitial needs more than 3 s since the last stamp, whichever kind of request set it: after a
// rewarded request at 0 s, one at 2 s is dropped and one at 4 s goes on.
void AdsManager::ShowInterstitialVideo(AdType type, const std::string& showType) {
    if (NativeAdManager::IsNativeReady(showType)) {
        NativeAdManager::ShowNative(showType);
        return;
    }
    Log("ShowInterstitialVideo time " + engine::text::Format("{0}", SecondsSinceAdsTime()));
    interType = type;
    if (SecondsSinceAdsTime() > 3.0) {
        adsTime = engine::Clock::Now();
        // Tracked before availability is checked, so it counts the moments an interstitial was
        // due, shown or not.
        AnalyticDataHelper::Track(EventName::ad_inter_shouldshow,
                                  {{"type", std::string(AdTypeName(interType))}});
        if (adn && adn->isInterstitialVideoAvailable()) {
            adn->showInterstitialVideo(type);
            pauseOnOther = true;
        }
    }
}

void AdsManager::ShowOpenAd() {
    if (NativeAdManager::IsNativeReady("openNative")) {
        AdsEventExecutor::ExecuteInUpdate([] { NativeAdManager::ShowNative("openNative"); });
        return;
    }
    if (adn) {
        pauseOnOther = true;
        adn->showOpenAd();
    }
}

// `IsBannerShow` records what the screens asked for; OnApplicationFocus reads it to decide whether
// the rebuilt banner is shown. A failed banner leaves the record as it was.
void AdsManager::ShowBanner() {
    if (!allowBanner || !adn || adn->bannerStatus == AdNetwork::BANNER_STATUS::FAILED) return;
    IsBannerShow = true;
    adn->showBanner();
}

void AdsManager::HideBanner() {
    if (!allowBanner || !adn || adn->bannerStatus == AdNetwork::BANNER_STATUS::FAILED) return;
    IsBannerShow = false;
    adn->hideBanner();
}

void AdsManager::cacheBanner() {
    if (allowBanner && adn) adn->cacheBanner();
}

void AdsManager::ShowMRec() {
    if (adn && adn->bannerStatus != AdNetwork::BANNER_STATUS::FAILED) adn->showMRec();
}

void AdsManager::HideMRec() {
    if (adn && adn->bannerStatus != AdNetwork::BANNER_STATUS::FAILED) adn->hideMRec();
}

AdNetwork::BANNER_STATUS AdsManager::GetBannerStatus() {
    if (!allowBanner || !adn) return AdNetwork::BANNER_STATUS::FAILED;
    return adn->bannerStatus;
}

float AdsManager::GetBannerHeight() {
    return adn ? adn->GetBannerHeight() : 0.f;
}

bool AdsManager::IsAdVideoAvailable(bool cache) {
    if (!adn) return false;
    bool available = adn->isAdVideoAvailable();
    if (!available && cache) adn->cacheAdVideo();
    return available;
}

bool AdsManager::IsAdInterVideoAvailable() {
    return adn && adn->isInterstitialVideoAvailable();
}

void AdsManager::ToggleGameActivities(bool isActive) {
    engine::AudioSystem::Instance().SetPaused(!isActive);
    engine::Time::SetTimeScale(isActive ? 1.f : 0.f);
}

void AdsManager::ChangeAdn() {
    adn = mainAdn;
    if (!adn) return;
    adn->init();
    // A status of FAILED would keep blocking ShowBanner and HideBanner after the adapter was
    // started again.
    adn->bannerStatus = AdNetwork::BANNER_STATUS::LOADING;
    StartRoutine(PrepareShowBanner());
}

void AdsManager::ShowDebugView() {
    if (mainAdn) mainAdn->showDebugView();
}

void AdsManager::OnClickShowReward() {
    ShowRewardAds(AdType::FreeDiamonds, nullptr);
}
void AdsManager::OnClickShowInter() {
    ShowInterstitialVideo(AdType::InterSetting, "");
}

void AdsManager::InterstitialAdReadyEvent() {
    AnalyticDataHelper::Track(EventName::ad_inter_request_success);
}

void AdsManager::InterstitialAdLoadFailedEvent(const std::string& error) {
    AnalyticDataHelper::Track(EventName::ad_inter_request_fail, {{"errorMessage", error}});
}

// The adapter's event carries no ad type, so the one stored by ShowInterstitialVideo is reported.
// The stored count is read, raised and saved before it goes to the user profile: a 4 becomes 5 in
// both places.
void AdsManager::InterstitialAdShowEvent() {
    AnalyticDataHelper::Track(EventName::ad_inter_show_success, {{"type", interType}});
    AnalyticHelper::TrackEvent("adi_show_success", AnalyticProps{{"type", interType}});
    AnalyticHelper::AdjustEvent(Event_Adjust_Type::adi_show_success());
    int count = GunGameData::UserAdiShowCount() + 1;
    GunGameData::UserAdiShowCount(count);
    AnalyticDataHelper::UserSet(EventName::adiCount, count);
}

void AdsManager::InterstitialAdClickedEvent() {
    Log("InterstitialAdClickedEvent");
}
void AdsManager::InterstitialAdClosedEvent() {
    Log("InterstitialAdClosedEvent");
}

void AdsManager::RewardedVideoAdLoadedEvent() {
    AnalyticDataHelper::Track(EventName::ad_reward_request_success);
}

void AdsManager::RewardedVideoAdFailedEvent(const std::string& error) {
    AnalyticDataHelper::Track(EventName::ad_reward_request_fail, {{"errorMessage", error}});
}

void AdsManager::RewardedAdDisplayedEvent() {
    AnalyticDataHelper::Track(EventName::ad_reward_show_success, {{"type", rewardType}});
    AnalyticHelper::TrackEvent("adv_show_success", AnalyticProps{{"type", rewardType}});
    AnalyticHelper::AdjustEvent(Event_Adjust_Type::adv_show_success());
    int count = GunGameData::UserAdvShowCount() + 1;
    GunGameData::UserAdvShowCount(count);
    AnalyticDataHelper::UserSet(EventName::advCount, count);
}

void AdsManager::RewardedVideoClickedEvent() {
    AnalyticDataHelper::Track(EventName::ad_reward_click, {{"type", rewardType}});
}

void AdsManager::RewardedVideoAdRewardedEvent(bool reward) {
    // The screen hears of it when the ad closes: a reward that starts something (a relive's
    // lead-in) would otherwise run it behind the ad still on screen.
    isRewarded = reward;
    if (reward) AnalyticDataHelper::Track(EventName::ad_reward_given, {{"type", rewardType}});
}

// Measured from `adsTime`: an ad closed without a reward callback 12 s after that stamp counts as
// earned, one closed after 8 s does not.
void AdsManager::SetRewardStatus() {
    // Some networks never send the reward callback; a player who sat through 10 s has earned it.
    if (!isRewarded && SecondsSinceAdsTime() > 10.0) isRewarded = true;
}

void AdsManager::RewardedVideoAdClosedEvent() {
    Log("RewardedVideoAdClosedEvent " + Bool(isRewarded));
    // Runs before the answer, so the receiver gets the final value, while the log line above shows
    // what the network reported.
    if (!isRewarded) SetRewardStatus();
    if (source) AnswerSource(isRewarded, AdRefusal::ClosedEarly);
    AnalyticDataHelper::Track(EventName::ad_reward_close, {{"isFinish", isRewarded}});
}

void AdsManager::RewardedVideoAdShowFailedEvent(const std::string& error) {
    Log("RewardedVideoAdShowFailedEvent " + error);
    if (source) AnswerSource(false);
}

void AdsManager::AdRevenuePaidEvent(const MediationAdInfo& info) {
    AnalyticHelper::AdjustEvent(Event_Adjust_Type::ad_impression());
    AnalyticDataHelper::Track(EventName::ad_impression, {{"adtype", engine::text::AsciiLower(info.adFormat)},
                                                         {"adrevenue", info.revenue},
                                                         {"unitid", info.adUnitIdentifier}});
    RevenueHelper::ReportRevenue(RevenueImpression{info.adUnitIdentifier, info.adFormat, info.networkName,
                                                   info.placement, info.revenue});
}

bool AdsManager::OpenAdMayCome() {
    AdsManager* ads = Instance();
    return ads && ads->mainAdn && !ads->openAdFailed_;
}

void AdsManager::OnAppOpenAdLoadFailedEvent() {
    openAdFailed_ = true;
}

void AdsManager::OnAppOpenAdLoadedEvent() {
    openAdFailed_ = false;
    // One-shot: the flag is cleared so that later loads do not open an ad by themselves. The
    // callback below runs after any load, if one is set.
    if (canShowOpenAdOnStart) {
        ShowOpenAd();
        canShowOpenAdOnStart = false;
    }
    if (onOpenLoadSucceed) onOpenLoadSucceed();
}

void AdsManager::OnRewardedVideoExpiredEvent() {
    Log("OnRewardedVideoExpiredEvent");
}
void AdsManager::RewardedVideoAdSkipped() {
    Log("RewardedVideoAdSkipped");
}
void AdsManager::RewardedVideoAdEndedEvent() {
    Log("RewardedVideoAdEndedEvent");
}

void AdsManager::OnApplicationPause(bool paused) {
    if (!paused) ToggleGameActivities(true);
    Log("OnApplicationPause " + Bool(paused));
}

void AdsManager::OnApplicationFocus(bool focused) {
    Log("OnApplicationFocus " + Bool(focused));
    // With `pauseOnOther` set, the change of focus is put down to an ad and brings no app-open ad.
    if (!pauseOnOther) OnOpenAdEvent(focused);
    if (focused && adn) {
        adn->destroyBanner();
        cacheBanner();
        if (IsBannerShow) adn->showBanner();
    }
}

// Losing focus decides and regaining it acts: `resumeCanShow` is recorded on the way out and read
// on the way back. A return with no loss before it shows nothing, because the flag starts false.
void AdsManager::OnOpenAdEvent(bool hasFocus) {
    if (!hasFocus) {
        lastDateTime = engine::Clock::Now();
        resumeCanShow = !pauseOnOther;
        intervalTime = 0;
    } else if (resumeCanShow) {
        engine::Log::Debug("ShowOpenAd Done ");
        ShowOpenAd();
        intervalTime = 0;
    }
    engine::Log::Debug("OnAppStateChanged " +
                      engine::text::Format("{0}", engine::Clock::Now().SecondsSince(lastDateTime)) +
                      " resumeCanShow " + Bool(resumeCanShow) + " pauseOnOther " + Bool(pauseOnOther));
    pauseOnOther = false;
}

namespace {
// These statics outlive the scene, so a new start of the game would inherit them; a stale callback
// could refer to a loading screen that is gone.
[[maybe_unused]] const bool kFlagsReset = engine::OnStaticReset([] {
    AdsManager::pauseOnOther = false;
    AdsManager::resumeCanShow = false;
    AdsManager::canShowOpenAdOnStart = false;
    AdsManager::onOpenLoadSucceed = nullptr;
});
}  // namespace
