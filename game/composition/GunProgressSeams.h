// Where the merge board, the skin panel and the book reach services that live in other parts of the
// game: the rewarded-ad request, the reward pop-up and the tutorial's targets. Each is a replaceable
// function so the owner of that service can plug it in at start-up and tests can answer for it.
// Process-wide; main thread only.
#pragma once
#include <functional>
#include <string>

#include "game/base/AdType.h"

class IAdRewarded;
class LayerBase;
namespace engine {
class GameObject;
}

class GunProgressSeams {
public:
    // A rewarded ad for `type`, answered through `source->OnAdRewarded`; by default the game's
    // one entry for rewarded ads, GunGlobalFunc::ShowRewardAd. Tests may answer for it.
    static inline std::function<void(AdType type, IAdRewarded* source)> showRewardAd;
    // Announces and grants rewards given as texts ("6", "4"); gives UI input back when done.
    // Until the reward pop-up is wired in, the reward is only logged and input is given back.
    static inline std::function<void(const std::string& types, const std::string& values, bool isOnlyShow)>
        showRewardLayer;
    // Marks `target` as tutorial target `sid` starting step `tableId` (0: an end point only).
    static inline std::function<void(engine::GameObject* target, int sid, int tableId, LayerBase* layer)>
        attachGuideTarget;
    // Asks the tutorial to look at every target again.
    static inline std::function<void()> refreshAllGuide;

    static void ShowRewardAd(AdType type, IAdRewarded* source);
    static void ShowRewardLayer(const std::string& types, const std::string& values, bool isOnlyShow);
    static void AttachGuideTarget(engine::GameObject* target, int sid, int tableId, LayerBase* layer);
    static void RefreshAllGuide();
};
