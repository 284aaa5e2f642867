#include "game/reward/GunProgressWiring.h"

#include "engine/core/GameObject.h"
#include "game/composition/GunProgressSeams.h"
#include "game/guide/GuideBtn.h"
#include "game/guide/GunGuideUtil.h"
#include "game/reward/GunRewardUtil.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/LayerBase.h"

void GunProgressWiring::Install() {
    GunProgressSeams::showRewardLayer = [](const std::string& types, const std::string& values,
                                           bool isOnlyShow) {
        GunRewardUtil::ShowRewardLayer(types, values, isOnlyShow);
        // The board freezes its canvas for the announcement; the special pop-up gives it back
        // itself, the plain one (a level without a table row for the comparison) does not.
        if (!GunSpecialRewardLayer::s_instance) GunLayerManager::SetOperationsState(true);
    };
    GunProgressSeams::attachGuideTarget = [](engine::GameObject* target, int sid, int tableId,
                                             LayerBase* layer) {
        if (!target) return;
        auto* btn = target->GetComponent<GuideBtn>();
        if (!btn) btn = target->AddComponent<GuideBtn>();
        btn->Init(sid, tableId, layer);
    };
    GunProgressSeams::refreshAllGuide = [] { GunGuideUtil::Instance()->RefreshAllGuide(); };
}
