// Global entry points of the game: small formatting helpers, the store and legal links, the
// calendar-day comparison and the rewarded-ad answer. The play's entry points (EnterGame,
// ShowRewardAd, the native-ad close handler) arrive with the screens that use them; pointer
// forwarding is here. Main thread only.
#pragma once
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "game/ads/AdType.h"

class IAdRewarded;
namespace engine {
class GameObject;
class PointerEventData;
enum class PointerHandler : int;
}  // namespace engine

class GunGlobalFunc {
public:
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
    // Every play starts here; `from` is the entry tag ("homepage", "settlement_play", ...).
    static void EnterGame(int songId, const std::string& from);
    // The one way screens ask for a rewarded ad; `source` hears OnAdRewarded exactly once.
    static void ShowRewardAd(AdType type, IAdRewarded* source);
    // Hands a pointer event to everything under the pointer except `obj` (a tutorial button
    // passing a press through to the real widget beneath it), in hit order.
    static void PassEvent(engine::PointerEventData& data, engine::PointerHandler kind, engine::GameObject* obj);
};
