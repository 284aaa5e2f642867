// What start-up asks of subsystems that plug in from outside the boot code: the ad facade's event
// relay, banner and app-open ad, and the tutorial guide's step arrays. Each owner installs its
// action once, before the first scene loads (app wiring or the owner's own start); an action left
// empty is skipped, so a build without ads still boots. Process-wide; main thread only.
#pragma once
#include <functional>

struct StartUpHooks {
    std::function<void()> initAdRelay;         // InitComponent: start the ad event relay
    std::function<void()> onLoadScreenOpened;  // e.g. clear the facade's show-open-ad-on-load flag
    std::function<void()> showBanner;
    std::function<void()> hideBanner;
    std::function<void()> showOpenAd;
    std::function<void()> initGuideArrays;     // build the tutorial guide's step arrays

    static StartUpHooks& Get() {
        static StartUpHooks hooks;
        return hooks;
    }
    static void Run(const std::function<void()>& action) {
        if (action) action();
    }
};
