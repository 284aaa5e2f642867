// The mediation SDK as the adapter sees it: start-up with a key, loading and showing the three
// full-screen formats by unit id, the banner and medium-rectangle views, and one table of
// callbacks. An SDK may call the callbacks on any thread; the adapter moves them to the main
// thread. The desktop build installs the house-ad network; tests install scripted doubles.
// Current()/Set(): main thread; an implementation's own threads are its business.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

struct MediationAdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;  // "REWARDED", "INTER", "BANNER", "MREC", "APPOPEN"
    std::string networkName;
    std::string placement;
    double revenue = 0;  // US dollars
};

struct MediationError {
    int code = 0;
    std::string message;
};

struct MediationReward {
    std::string label;
    int amount = 0;
};

using MediationAdCallback = std::function<void(const std::string& unit, const MediationAdInfo& info)>;
using MediationErrorCallback = std::function<void(const std::string& unit, const MediationError& error)>;
using MediationDisplayErrorCallback =
    std::function<void(const std::string& unit, const MediationError& error, const MediationAdInfo& info)>;
using MediationRewardCallback =
    std::function<void(const std::string& unit, const MediationReward& reward, const MediationAdInfo& info)>;

struct MediationCallbacks {
    struct FullScreen {
        MediationAdCallback onLoaded;
        MediationErrorCallback onLoadFailed;
        MediationDisplayErrorCallback onDisplayFailed;
        MediationAdCallback onDisplayed;
        MediationAdCallback onClicked;
        MediationAdCallback onHidden;
        MediationRewardCallback onReceivedReward;  // rewarded only
        MediationAdCallback onRevenuePaid;
    };
    struct View {
        MediationAdCallback onLoaded;
        MediationErrorCallback onLoadFailed;
        MediationAdCallback onClicked;
        MediationAdCallback onRevenuePaid;
        MediationAdCallback onExpanded;
        MediationAdCallback onCollapsed;
    };
    std::function<void()> onSdkInitialized;
    FullScreen appOpen, interstitial, rewarded;
    View banner, mrec;
};

enum class MediationFormat { Rewarded, Interstitial, AppOpen, Banner, MRec };

enum class MediationViewPosition { BottomCenter, Centered };

class IMediationSdk {
public:
    virtual ~IMediationSdk() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;
    virtual void SetCallbacks(MediationCallbacks callbacks) = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual void SetCreativeDebuggerEnabled(bool enabled) = 0;
    virtual void SetVerboseLogging(bool enabled) = 0;
    virtual void ShowMediationDebugger() = 0;
    virtual bool IsTablet() = 0;

    // Rewarded, interstitial and app-open.
    virtual void LoadAd(MediationFormat format, const std::string& unit) = 0;
    virtual bool IsAdReady(MediationFormat format, const std::string& unit) = 0;
    virtual void ShowAd(MediationFormat format, const std::string& unit) = 0;

    // Banner and medium rectangle: a view created once, then shown and hidden in place.
    virtual void CreateView(MediationFormat format, const std::string& unit,
                            MediationViewPosition position) = 0;
    virtual void SetViewBackgroundColor(MediationFormat format, const std::string& unit,
                                        engine::Color color) = 0;
    virtual void ShowView(MediationFormat format, const std::string& unit) = 0;
    virtual void HideView(MediationFormat format, const std::string& unit) = 0;
    virtual void DestroyView(MediationFormat format, const std::string& unit) = 0;

    // The SDK the adapter drives: whatever was installed, else the desktop house-ad network.
    static IMediationSdk& Current();
    static void Set(std::unique_ptr<IMediationSdk> sdk);
    static bool HasCurrent();
};
