// What start-up asks of the ad facade, which plugs in from outside the boot code: its event
// relay, the banner and the app-open ad. The facade installs its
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

    static StartUpHooks& Get() {
        static StartUpHooks hooks;
        return hooks;
    }
    static void Run(const std::function<void()>& action) {
        if (action) action();
    }
};
