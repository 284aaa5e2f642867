// The mediation account's ad unit ids, one per format, and the SDK key, read once from the build
// settings section "ads" (issued by the mediation service for the game's account, so none is
// written here). The medium rectangle has no unit. Main thread only.
#pragma once
#include <string>

struct AdMaxType {
    static const std::string& Rewarded();
    static const std::string& Interstitial();
    static const std::string& Banner();
    static const std::string& OpenAd();
    static inline const std::string MRec = "";
    static const std::string& SdkKey();
    // Reads the settings again (tests that install other settings).
    static void Reload();
};
