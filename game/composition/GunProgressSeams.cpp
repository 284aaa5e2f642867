/*
 * Passes a request to the plugged-in function when there is one. With none, an ad request goes to
 * the game's default entry, a reward is only logged and input is given back, and the two tutorial
 * calls do nothing.
 */
#include "game/composition/GunProgressSeams.h"

#include "game/base/GunGameLog.h"
#include "game/base/GunGlobalFunc.h"
#include "game/ui/GunLayerManager.h"

void GunProgressSeams::ShowRewardAd(AdType type, IAdRewarded* source) {
    if (showRewardAd)
        showRewardAd(type, source);
    else
        GunGlobalFunc::ShowRewardAd(type, source);
}

void GunProgressSeams::ShowRewardLayer(const std::string& types, const std::string& values, bool isOnlyShow) {
    // Falling through after the call would give input back while the plugged-in pop-up may still
    // be up.
    if (showRewardLayer) {
        showRewardLayer(types, values, isOnlyShow);
        return;
    }
    // Nobody would give input back otherwise, and a frozen board is worse than a missed pop-up.
    GunGameLog::Info("reward {0}_{1} has no pop-up yet", types, values);
    GunLayerManager::SetOperationsState(true);
}

void GunProgressSeams::AttachGuideTarget(engine::GameObject* target, int sid, int tableId, LayerBase* layer) {
    if (attachGuideTarget) attachGuideTarget(target, sid, tableId, layer);
}

void GunProgressSeams::RefreshAllGuide() {
    if (refreshAllGuide) refreshAllGuide();
}
