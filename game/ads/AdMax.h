// The adapter over the mediation SDK: starts it, loads and shows the rewarded, interstitial,
// app-open, banner and medium-rectangle formats, retries failed loads with back-off, pauses the
// game around full-screen ads and turns every SDK callback into a facade call and a report. The
// SDK may call back on any thread; every handler runs on the main thread, and revenue one frame
// later still. A scene component next to the facade; main thread only.
#pragma once
#include <map>
#include <string>

#include "game/ads/AdNetwork.h"
#include "game/ads/MediationSdk.h"

class AdMax : public AdNetwork {
public:
    bool hasBanner = true;
    std::string appKey;  // the settings' SDK key unless the template names another

    int _retryRewardAttempt = 0;
    int _retryInterAttempt = 0;
    int _retryOpenAdAttempt = 0;
    std::map<std::string, int> _retryInterAttempts;

    void init() override;
    bool isAdVideoAvailable() override;
    void cacheAdVideo() override;
    void showAdVideo() override;
    void showAdVideo(const std::string& adUnit) override;
    bool isInterstitialVideoAvailable() override;
    void cacheInterstitialVideo() override;
    void showInterstitialVideo(AdType type) override;
    void cacheBanner() override;
    void showBanner() override;
    void hideBanner() override;
    void destroyBanner() override;
    void showDebugView() override;
    float GetBannerHeight() override;
    void showMRec() override;
    void hideMRec() override;
    void loadOpenAd() override;
    void showOpenAd() override;

    void CacheOpenAd();
    void LoadRewardedAd() { cacheAdVideo(); }
    void InitializeBanner();
    void InitializeMRecAds();
    engine::Routine DelayLoadInterstitial(std::string adUnitId, float waitTime);

    // The back-off before the next load after `failures` consecutive failures: 2, 4 … 64 s.
    static float RetryDelay(int failures);

    // SDK callback handlers (main thread).
    void OnInterstitialLoadedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnInterstitialFailedEvent(const std::string& unit, const MediationError& error);
    void InterstitialFailedToDisplayEvent(const std::string& unit, const MediationError& error,
                                          const MediationAdInfo& info);
    void InterstitialDisplayEvent(const std::string& unit, const MediationAdInfo& info);
    void OnInterstitialDismissedEvent(const std::string& unit, const MediationAdInfo& info);
    void InterstitialAdClickedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnRewardedAdLoadedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnRewardedAdFailedEvent(const std::string& unit, const MediationError& error);
    void OnRewardedAdDisplayedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnRewardedAdClickedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnRewardedAdReceivedRewardEvent(const std::string& unit, const MediationReward& reward,
                                         const MediationAdInfo& info);
    void OnRewardedAdDismissedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnRewardedAdFailedToDisplayEvent(const std::string& unit, const MediationError& error,
                                          const MediationAdInfo& info);
    void OnAppOpenAdLoadedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnAppOpenLoadFailedEvent(const std::string& unit, const MediationError& error);
    void OnAppOpenDismissedEvent(const std::string& unit, const MediationAdInfo& info);
    void OnAdRevenuePaidEvent(const std::string& unit, const MediationAdInfo& info);
    void OnAppOpenRevenuePaidEvent(const std::string& unit, const MediationAdInfo& info);
    void OnSdkInitializedEvent();

protected:
    void Configure(const engine::Props& props) override;
    void OnDestroy() override;

private:
    engine::Routine CallAfter(float seconds, void (AdMax::*method)());
    MediationCallbacks BuildCallbacks();
    bool bannerCreated_ = false;
    // Shared with the callbacks handed to the SDK, which may outlive this component.
    std::shared_ptr<engine::Ref<AdMax>> self_;
};
