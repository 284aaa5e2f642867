// The pause screen over a frozen play (time scale 0): resume, or end the play on the result
// screen. Opened by the HUD's pause button, which hands it the play and its session; closes
// itself. Main thread only.
#pragma once
#include "engine/core/Object.h"
#include "game/play/IPlayScreen.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class GunGamePauseLayer : public LayerBase, public IPlayScreen {
public:
    // Shows how far the play got and keeps the play to resume or end.
    void OpenFor(engine::Ref<GunGameScene> play, const GunPlaySession& session) override;
    void onClickBack();
    void onClickExit();

protected:
    void Awake() override;

private:
    engine::Text* txt_process = nullptr;
    engine::Button* btn_back = nullptr;
    engine::Button* btn_exit = nullptr;
    engine::Ref<GunGameScene> _play;
};
