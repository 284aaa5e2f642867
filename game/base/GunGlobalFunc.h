// Global entry points of the game: entering a song, the one rewarded-ad entry every screen uses
// (with the native-ad close handler), small formatting helpers, the store and legal links, the
// calendar-day comparison and pointer forwarding. EnterGame hands over to the play flow it starts
// (game/playflow installs it). Static state only; main thread only.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "game/base/AdType.h"

class IAdRewarded;
namespace engine {
class GameObject;
struct Message;
class PointerEventData;
enum class PointerHandler : int;
}  // namespace engine

class GunGlobalFunc {
public:
    // What the screens need from the ad code (the ad facade fills it in when it wakes, through
    // InstallGlobalAdHooks). An empty hook means that piece is missing: no banner, no interstitial, no native
    // ad; and with neither a native nor a facade rewarded ad, ShowRewardAd grants the reward at once.
    struct AdHooks {
        std::function<bool(const std::string& placement)> isNativeReady;
        std::function<void(const std::string& placement)> showNative;
        // The ad facade: takes the request and answers `source` later; false when no facade exists.
        std::function<bool(AdType type, IAdRewarded* source)> showRewardAds;
        std::function<void()> showBanner;
        std::function<void()> hideBanner;
        std::function<void(AdType type, const std::string& nativeTag)> showInterstitialVideo;
        // Seconds until the facade takes a rewarded request (its debounce is shared with
        // interstitials); 0 when it would take one now.
        std::function<double()> rewardAdsWait;
    };
    static inline AdHooks adHooks;
    static void ShowBanner();
    static void HideBanner();
    static void ShowInterstitialVideo(AdType type, const std::string& nativeTag);
    // Shows the native placement when it is ready; false when it is not (or there is no bridge).
    static bool ShowNativeIfReady(const std::string& placement);

    // Starts loading a song into a play; `_from` names where the player started it and travels
    // into the session unchanged. Refused while a song is loading or a play is running.
    static void EnterGame(int songId, const std::string& _from);
    // The play flow (game/playflow, above every screen that starts a song) installs itself here
    // when its library loads; until then EnterGame does nothing.
    using EnterGameFlow = void (*)(int songId, const std::string& _from);
    static inline EnterGameFlow enterGameFlow = nullptr;
    // Watches the song's best kept run (a song row's "Watch"); false when there is none or it
    // cannot be watched (the player is told why). Installed by the play flow as EnterGame is.
    static bool WatchBest(int songId);
    using WatchBestFlow = bool (*)(int songId);
    static inline WatchBestFlow watchBestFlow = nullptr;
    // The only way to ask for a rewarded ad. A request within 3 s of the last accepted one is
    // dropped without any answer; otherwise `source` hears OnAdRewarded exactly once.
    static void ShowRewardAd(AdType type, IAdRewarded* source);
    // Seconds until ShowRewardAd would take a request instead of dropping it (both debounces
    // counted); 0 when it would take one now. A screen that must not lose a request waits this out.
    static double RewardAdWait();
    // The ad debounce: a request is taken once more than 3 s have passed since `last` was taken;
    // the seconds still to wait, 0 when it would be taken now.
    static double DebounceWait(engine::DateTime last);
    // "NativeClose": closing a native rewarded ad always grants its reward.
    static void OnNativeAdDidCallback(const engine::Message& rMessage);

    // 1 "EASY", 2 "NORMAL", 3 "HARD", anything else "".
    static std::string DifficultToString(int difficult);
    // The diamond pile sprite for a count: ≤ 100 "icn_zs1", 101..500 "icn_zs2", more "icn_zs3".
    static std::string GetDiamondSprite(int cnt);
    // The store listing of this app: store host + "/store/apps/details?id=" + package id.
    static std::string GetAppUrl();
    static void RateUs();
    static void Privacy();
    static void TermOfService();
    // True when time0 is later than time1 and on a later calendar date.
    static bool IsNewerDay(engine::DateTime time0, engine::DateTime time1);
    static void OnAdDidCallback(AdType type, IAdRewarded* source);
    // Hands a pointer event to everything under the pointer except `obj` (a tutorial button
    // passing a press through to the real widget beneath it), in hit order.
    static void PassEvent(engine::PointerEventData& data, engine::PointerHandler kind,
                          engine::GameObject* obj);

    // The pending native rewarded ad (one at a time; a second one overwrites it).
    static inline AdType _adType = AdType::FreeRevive;
    static inline IAdRewarded* _source = nullptr;
    static inline engine::DateTime adsTime = engine::DateTime::MinValue();
};
