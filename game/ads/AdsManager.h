// The one front through which the game asks for ads: rewarded videos (debounced, waiting up to
// 3 s for one to load), interstitials (the native placement first), the app-open ad, the banner
// and the medium rectangle. It pauses the game while a full-screen ad covers it, answers the
// requesting screen exactly once when the ad has closed, and reports every step. A component of the first scene next to
// its adapter (`mainAdn`); `Instance()` finds it. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "game/ads/AdNetwork.h"
#include "game/ads/MediationSdk.h"
#include "game/base/AdType.h"
#include "game/base/IAdRewarded.h"

class AdsManager : public engine::Component {
public:
    static inline engine::Ref<AdsManager> instance;
    // The facade of the loaded scenes, or null when there is none (callers then grant directly).
    static AdsManager* Instance();

    static inline bool pauseOnOther = false;
    static inline bool resumeCanShow = false;
    static inline bool canShowOpenAdOnStart = false;
    // The loading screen's "an app-open ad is loaded" (it sets this while it exists).
    static inline std::function<void()> onOpenLoadSucceed;
    // Whether an app-open ad may still come: false with no facade, no network, or once the
    // network said it has none to fill (until a later load succeeds). The loading screen stops
    // waiting for one then.
    static bool OpenAdMayCome();

    AdNetwork* mainAdn = nullptr;
    AdNetwork* secondaryAdn = nullptr;
    std::vector<std::string> secondaryCountries;
    AdNetwork* adn = nullptr;

    AdType rewardType = AdType::FreeRevive;
    AdType interType = AdType::FreeRevive;
    // The receiver of the pending rewarded request; a screen destroyed meanwhile is not called.
    IAdRewarded* source = nullptr;
    engine::DateTime adsTime = engine::DateTime::MinValue();
    bool isRewarded = false;
    bool allowBanner = true;
    bool IsBannerShow = false;
    engine::DateTime lastDateTime;
    int intervalTime = 0;

    void ShowRewardAds(AdType type, IAdRewarded* src);
    void ShowRewardAds(AdType type, IAdRewarded* src, bool wait);
    // Seconds until ShowRewardAds(type, src) takes a request rather than dropping it.
    double RewardAdsWait() const;
    void ShowInterstitialVideo(AdType type, const std::string& showType);
    void ShowOpenAd();
    void ShowBanner();
    void HideBanner();
    void cacheBanner();
    void ShowMRec();
    void HideMRec();
    AdNetwork::BANNER_STATUS GetBannerStatus();
    float GetBannerHeight();
    bool IsAdVideoAvailable(bool cache);
    bool IsAdInterVideoAvailable();
    static void ToggleGameActivities(bool isActive);
    void ChangeAdn();
    void ShowDebugView();
    void OnClickShowReward();
    void OnClickShowInter();

    // Called by the adapter.
    void InterstitialAdReadyEvent();
    void InterstitialAdShowEvent();
    void InterstitialAdClickedEvent();
    void InterstitialAdLoadFailedEvent(const std::string& error);
    void InterstitialAdClosedEvent();
    void RewardedVideoAdLoadedEvent();
    void RewardedVideoAdFailedEvent(const std::string& error);
    void RewardedAdDisplayedEvent();
    void RewardedVideoClickedEvent();
    void RewardedVideoAdRewardedEvent(bool reward);
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAdShowFailedEvent(const std::string& error);
    void AdRevenuePaidEvent(const MediationAdInfo& info);
    void OnAppOpenAdLoadedEvent();
    void OnAppOpenAdLoadFailedEvent();
    void OnRewardedVideoExpiredEvent();
    void RewardedVideoAdSkipped();
    void RewardedVideoAdEndedEvent();

    void OnOpenAdEvent(bool hasFocus);

    AdsManager();

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    engine::Routine PrepareVideo(float delay);
    engine::Routine PrepareShowBanner();
    engine::Routine WatingRewardedVideo();
    void SetRewardStatus();
    void AnswerSource(bool rewarded, AdRefusal why = AdRefusal::NotReady);
    double SecondsSinceAdsTime() const;
    void SetSource(IAdRewarded* src);
    IAdRewarded* LiveSource() const;
    std::weak_ptr<char> sourceToken_;
    bool sourceIsObject_ = false;
    engine::RoutineId waiting_;
    bool openAdFailed_ = false;
};
