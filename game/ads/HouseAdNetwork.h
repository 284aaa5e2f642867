// The desktop mediation SDK: an ad network of our own that serves house ads. Each format loads
// after a configurable latency and fills at a configurable rate; a shown full-screen ad is a
// layer on "Canvas_High" with a countdown and a close button (a rewarded one grants when its
// countdown ends), the banner and medium rectangle are drawn in their places, and each shown ad
// pays a configurable revenue. Like a phone SDK it calls back on a worker thread of its own.
// Calls into it: main thread. Callbacks: the worker thread.
#pragma once
#include <memory>

#include "game/ads/MediationSdk.h"

namespace engine {
class Props;
}

struct HouseAdConfig {
    struct Format {
        float latency = 0.5f;    // seconds from a load request to its answer
        float fillRate = 0.9f;   // chance that a load fills
        double revenue = 0.002;  // US dollars per shown ad
    };
    float initLatency = 0.2f;
    Format rewarded{0.5f, 0.9f, 0.004};
    Format interstitial{0.5f, 0.9f, 0.002};
    Format appOpen{0.5f, 0.9f, 0.001};
    Format banner{0.5f, 1.f, 0.0002};
    Format mrec{0.5f, 1.f, 0.0005};
    float rewardedSeconds = 5;      // countdown of a rewarded ad
    float interstitialSeconds = 3;  // countdown of an interstitial or app-open ad
    unsigned seed = 0;              // 0: a different sequence of fills each run
    // Settings section "ads"."house"; absent keys keep the defaults above.
    static HouseAdConfig FromProps(const engine::Props& props);
    static HouseAdConfig FromSettings();
};

class HouseAdNetwork : public IMediationSdk {
public:
    explicit HouseAdNetwork(HouseAdConfig config = HouseAdConfig::FromSettings());
    ~HouseAdNetwork() override;

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    void SetCallbacks(MediationCallbacks callbacks) override;
    void SetMuted(bool muted) override;
    void SetCreativeDebuggerEnabled(bool enabled) override;
    void SetVerboseLogging(bool enabled) override;
    void ShowMediationDebugger() override;
    bool IsTablet() override { return false; }

    void LoadAd(MediationFormat format, const std::string& unit) override;
    bool IsAdReady(MediationFormat format, const std::string& unit) override;
    void ShowAd(MediationFormat format, const std::string& unit) override;

    void CreateView(MediationFormat format, const std::string& unit, MediationViewPosition position) override;
    void SetViewBackgroundColor(MediationFormat format, const std::string& unit,
                                engine::Color color) override;
    void ShowView(MediationFormat format, const std::string& unit) override;
    void HideView(MediationFormat format, const std::string& unit) override;
    void DestroyView(MediationFormat format, const std::string& unit) override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};
