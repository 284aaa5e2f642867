// The interface every ad network adapter offers the facade: the five formats, the banner's state
// and whether the SDK has finished starting. The base answers "nothing available" (interstitials
// excepted, which an adapter must refuse itself). A scene component; main thread only.
#pragma once
#include "engine/core/Component.h"
#include "game/base/AdType.h"

class AdNetwork : public engine::Component {
public:
    enum class BANNER_STATUS { LOADING = 0, LOADED = 1, SHOWED = 2, HIDE = 3, FAILED = 4 };

    BANNER_STATUS bannerStatus = BANNER_STATUS::LOADING;
    bool isInterShow = false;
    bool Inited() const { return initialized; }

    virtual void init() {}
    virtual bool isAdVideoAvailable() { return false; }
    virtual void cacheAdVideo() {}
    virtual void showAdVideo() {}
    virtual void showAdVideo(const std::string& /*adUnit*/) {}
    virtual bool isInterstitialVideoAvailable() { return true; }
    virtual void cacheInterstitialVideo() {}
    virtual void showInterstitialVideo(AdType /*type*/) {}
    virtual void cacheBanner() {}
    virtual void showBanner() {}
    virtual void hideBanner() {}
    // The facade throws the banner away on every return to the app and builds it again.
    virtual void destroyBanner() {}
    virtual void showDebugView() {}
    virtual float GetBannerHeight() { return 50; }
    virtual void showMRec() {}
    virtual void hideMRec() {}
    virtual void loadOpenAd() {}
    virtual void showOpenAd() {}

    // Set when the SDK reports that it has started.
    bool initialized = false;
};
