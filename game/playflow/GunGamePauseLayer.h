// The pause screen over a frozen play (time scale 0): resume, or end the play on the result
// screen. Opened by the HUD's pause button; closes itself. Main thread only.
#pragma once
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class GunGamePauseLayer : public LayerBase {
public:
    void onClickBack();
    void onClickExit();

protected:
    void Awake() override;

private:
    engine::Text* txt_process = nullptr;
    engine::Button* btn_back = nullptr;
    engine::Button* btn_exit = nullptr;
};
