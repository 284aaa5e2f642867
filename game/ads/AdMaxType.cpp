/*
 * The getters return references into one function-local struct, filled from the settings by
 * whichever getter runs first and kept until Reload empties it.
 */
#include "game/ads/AdMaxType.h"

#include "engine/platform/BuildSettings.h"

namespace {
struct Units {
    bool loaded = false;
    std::string rewarded, interstitial, banner, openAd, sdkKey;
};
Units& units() {
    static Units u;
    if (!u.loaded) {
        // Set before the lookup, so absent settings or an absent section also count as loaded and
        // the strings stay empty until Reload.
        u.loaded = true;
        if (engine::BuildSettings::HasCurrent()) {
            engine::Props ads = engine::BuildSettings::Current().Section("ads");
            if (ads.valid()) {
                u.rewarded = ads.String("rewardedUnit");
                u.interstitial = ads.String("interstitialUnit");
                u.banner = ads.String("bannerUnit");
                u.openAd = ads.String("openAdUnit");
                u.sdkKey = ads.String("sdkKey");
            }
        }
    }
    return u;
}
}  // namespace

const std::string& AdMaxType::Rewarded() {
    return units().rewarded;
}
const std::string& AdMaxType::Interstitial() {
    return units().interstitial;
}
const std::string& AdMaxType::Banner() {
    return units().banner;
}
const std::string& AdMaxType::OpenAd() {
    return units().openAd;
}
const std::string& AdMaxType::SdkKey() {
    return units().sdkKey;
}
void AdMaxType::Reload() {
    // Clears the flag with the strings, so the next getter reads the settings again.
    units() = Units{};
}
