/*
 * Binds the continue button to a listener that captures this layer, added in Awake and dropped in
 * OnDestroy; a click still closes the panel when there is no ads manager.
 */
#include "game/guide/GuideLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "game/ads/AdsManager.h"

ENGINE_COMPONENT(GuideLayer);

void GuideLayer::Awake() {
    continueBtn = FindChild<engine::Button>("root/continueBtn");
    continueBtn->onClick.AddListener([this] { OnContinueBtnClick(); });
}

void GuideLayer::OnDestroy() {
    if (continueBtn) continueBtn->onClick.RemoveAllListeners();
}

void GuideLayer::OnContinueBtnClick() {
    // The banner stays hidden while the tutorial's first song is explained.
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
    Close();
}
