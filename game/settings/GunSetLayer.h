// The settings page: vibration switch, language, rate us, the legal pages in the system browser,
// and the version. A tab page of the main screen (or a screen of its own when opened without a
// parent); it follows "RefreshLanguage" while it exists. Main thread only.
#pragma once
#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

class GunSetLayer : public LayerBase {
public:
    engine::Button* btn_vibrate = nullptr;
    engine::Text* text_version = nullptr;
    engine::Text* text_language = nullptr;
    engine::GameObject* vibrateObj = nullptr;

    static constexpr float kKnobOnX = 27.5f;

    void OnClickVibrate();
    void RefreshLanguage();
    void RefreshVibrate();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Transform* knob_ = nullptr;
    engine::Subscription languageSub_;
};
