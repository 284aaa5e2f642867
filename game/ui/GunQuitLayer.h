// "Quit the game?" with Quit and Cancel, over everything on "Canvas_High"
// ("Prefabs/Layers/GunQuitLayer"). Opened by the back key when nothing is left to close; Quit asks
// the app to end (Engine::RequestQuit), Cancel or back again closes it. At most one at a time.
// Owned by its GameObject. Main thread only.
#pragma once
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
}

class GunQuitLayer : public LayerBase {
public:
    static inline engine::Ref<GunQuitLayer> s_instance;
    // Opens the question, or keeps the one already open; null without a canvas or template.
    static GunQuitLayer* Show();
    // Not a screen of the layer manager: closing it changes none of the manager's state.
    void Close() override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Button* btn_quit = nullptr;
    engine::Button* btn_cancel = nullptr;
};
