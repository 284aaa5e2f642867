/*
 * Fills GunGlobalFunc's ad table with lambdas that forward to the native ad bridge or the facade;
 * they capture nothing, so the table keeps no pointer to a facade that may be destroyed.
 */
#include "game/ads/GlobalAdHooks.h"

#include "game/ads/AdsManager.h"
#include "game/ads/NativeAdManager.h"
#include "game/base/GunGlobalFunc.h"

void InstallGlobalAdHooks() {
    GunGlobalFunc::AdHooks& hooks = GunGlobalFunc::adHooks;
    hooks.isNativeReady = [](const std::string& placement) {
        return NativeAdManager::IsNativeReady(placement);
    };
    hooks.showNative = [](const std::string& placement) { NativeAdManager::ShowNative(placement); };
    // The facade is looked up on every request: it lives in the first scene and may be absent.
    hooks.showRewardAds = [](AdType type, IAdRewarded* source) {
        AdsManager* ads = AdsManager::Instance();
        // False tells the caller that no facade took the request. True means only that it was
        // handed over, as the debounce may still drop it.
        if (!ads) return false;
        ads->ShowRewardAds(type, source);
        return true;
    };
    hooks.rewardAdsWait = [] {
        AdsManager* ads = AdsManager::Instance();
        return ads ? ads->RewardAdsWait() : 0.0;
    };
    hooks.showBanner = [] {
        if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
    };
    hooks.hideBanner = [] {
        if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
    };
    hooks.showInterstitialVideo = [](AdType type, const std::string& nativeTag) {
        if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitialVideo(type, nativeTag);
    };
}
