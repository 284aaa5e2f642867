// The accessibility page of the settings: reduce flashing, a larger aim mark, the colour vision
// the play's colours are picked for (pressing the button steps through Standard, deuteranopia,
// protanopia and tritanopia), the text size of every label (100-150 %) and the ghost of the song's
// best run during a play. Each change is stored
// in the profile at once and shows at once (the text size on this very page). A pop-up opened
// from the settings page; the back key and OK close it. Main thread only.
#pragma once
#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

class GunAccessLayer : public LayerBase {
public:
    engine::Button* btn_reduceFlashing = nullptr;
    engine::Button* btn_largeAim = nullptr;
    engine::Button* btn_vision = nullptr;
    engine::Button* btn_ghost = nullptr;
    engine::Text* text_vision = nullptr;
    engine::Slider* textSizeSlider = nullptr;
    engine::Text* textSizeValue = nullptr;

    // The text key of a colour vision's name.
    static const char* VisionKey(int vision);
    void Refresh();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Subscription languageSub_;
};
