// The game's front to the maker's native ad SDK on the Android side: readiness and showing under a
// placement name (the name is reported and remembered; the SDK's readiness does not depend on it),
// and the handlers of the SDK's messages that report, count, forward revenue, pause the game
// while the ad is up and announce "NativeClose". Static; main thread only.
#pragma once
#include <string>

class NativeAdManager {
public:
    static void Initialize();
    static void LoadAds();
    static bool IsNativeReady(const std::string& showType);
    static void ShowNative(const std::string& showType);
    static bool IsIntersReady();
    static void ShowSmartInters();
    static bool IsInterstitialReady();
    static void ShowInterstitial();

    static inline std::string _showType;
    static inline bool _isCurClick = false;

private:
    static void OnLoadFailed(const std::string& instType, double revenue, const std::string& network,
                             const std::string& unitName, const std::string& format,
                             const std::string& placement);
    static void OnLoadSuccess(const std::string& instType, double revenue, const std::string& network,
                              const std::string& unitName, const std::string& format,
                              const std::string& placement);
    static void OnRevenue(const std::string& instType, double revenue, const std::string& network,
                          const std::string& unitName, const std::string& format,
                          const std::string& placement);
    static void OnHide(const std::string& instType, double revenue, const std::string& network,
                       const std::string& unitName, const std::string& format, const std::string& placement);
    static void OnClick(const std::string& instType, double revenue, const std::string& network,
                        const std::string& unitName, const std::string& format, const std::string& placement);
    static void OnShow(const std::string& instType, double revenue, const std::string& network,
                       const std::string& unitName, const std::string& format, const std::string& placement);
    static inline bool subscribed_ = false;
    static const bool kStaticReset;
};
