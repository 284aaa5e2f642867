// The settings page: vibration switch, whether a play pauses in the background (the window
// losing the keyboard to another), music and effects volume, drag sensitivity, the audio
// offset and its calibration, language, the accessibility page (GunAccessLayer), rate us, the legal pages in
// the system browser, and the version. A tab page of the main screen (or a screen of its own when opened
// without a parent); it follows "RefreshLanguage" while it exists. Main thread only.
#pragma once
#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace engine
class GunOffsetCalibration;

class GunSetLayer : public LayerBase {
public:
    engine::Button* btn_vibrate = nullptr;
    engine::Button* btn_pauseAway = nullptr;
    engine::Text* text_version = nullptr;
    engine::Text* text_language = nullptr;
    engine::GameObject* vibrateObj = nullptr;
    engine::Slider* musicSlider = nullptr;
    engine::Slider* soundSlider = nullptr;
    engine::Slider* sensitivitySlider = nullptr;
    engine::Text* text_offset = nullptr;
    GunOffsetCalibration* calibration = nullptr;

    static constexpr float kKnobOnX = 27.5f;

    void OnClickVibrate();
    void OnClickPauseAway();
    void RefreshLanguage();
    void RefreshVibrate();
    // The sliders' value labels and the offset row, from the stored settings.
    void RefreshSound();
    // A switch's "on" plate and knob, placed for the value it shows (also the accessibility
    // page's switches).
    static void ShowSwitch(engine::Button* button, bool on);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnEnable() override;

private:
    engine::Transform* knob_ = nullptr;
    engine::Text* musicValue_ = nullptr;
    engine::Text* soundValue_ = nullptr;
    engine::Text* sensitivityValue_ = nullptr;
    engine::Subscription languageSub_;
};
