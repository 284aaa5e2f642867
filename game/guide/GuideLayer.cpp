#include "game/guide/GuideLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"

ENGINE_COMPONENT(GuideLayer);

void GuideLayer::Awake() {
    continueBtn = FindChild<engine::Button>("root/continueBtn");
    continueBtn->onClick.AddListener([this] { OnContinueBtnClick(); });
}

void GuideLayer::OnDestroy() {
    if (continueBtn) continueBtn->onClick.RemoveAllListeners();
}

void GuideLayer::OnContinueBtnClick() {
    // The banner comes back here once the ad facade is part of the game; until then closing is
    // all the button does.
    Close();
}
