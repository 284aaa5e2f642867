// The tutorial song's overlay: a hint panel with a continue button that shows the banner and
// closes it. Opened by the play's HUD while the tutorial is pending; owned by its GameObject.
// Main thread only.
#pragma once
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
}

class GuideLayer : public LayerBase {
public:
    void OnContinueBtnClick();

    engine::Button* continueBtn = nullptr;

protected:
    void Awake() override;
    void OnDestroy() override;
};
