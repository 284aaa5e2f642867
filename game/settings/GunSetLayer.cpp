/*
 * Connects the settings page to two stores: music and effects volume live in the audio script, the
 * other values in GunGameData. Listeners set up in Awake write a changed value at once and then
 * redraw through RefreshSound or RefreshVibrate, which read the stores again. Start fills in the
 * version, the language and the switches, and OnEnable rereads the sliders and the offset whenever
 * the page is shown. The remaining buttons open other layers, the calibration panel or the legal
 * pages.
 */
#include "game/settings/GunSetLayer.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/platform/BuildSettings.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/settings/GunOffsetCalibration.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunSetLayer);

namespace {
void ButtonSound() {
    if (auto* a = GunAudioScript::getAudioScript()) a->playSound_btn();
}
}  // namespace

void GunSetLayer::Awake() {
    LayerBase::Awake();
    btn_vibrate = FindChild<engine::Button>("panel/btn_vibrate");
    // The order of the children matters: 0 is the "on" plate and 1 the knob, the same indexes
    // ShowSwitch uses.
    vibrateObj = btn_vibrate->transform()->GetChild(0)->gameObject();
    knob_ = btn_vibrate->transform()->GetChild(1);
    text_version = FindChild<engine::Text>("panel/text_version");
    text_language = FindChild<engine::Text>("panel/btn_language/text_language");

    btn_vibrate->onClick.AddListener([this] { OnClickVibrate(); });
    btn_pauseAway = FindChild<engine::Button>("panel/btn_pauseAway");
    btn_pauseAway->onClick.AddListener([this] { OnClickPauseAway(); });
    musicSlider = FindChild<engine::Slider>("panel/musicRow/slider");
    soundSlider = FindChild<engine::Slider>("panel/soundRow/slider");
    sensitivitySlider = FindChild<engine::Slider>("panel/sensitivityRow/slider");
    musicValue_ = FindChild<engine::Text>("panel/musicRow/value");
    soundValue_ = FindChild<engine::Text>("panel/soundRow/value");
    sensitivityValue_ = FindChild<engine::Text>("panel/sensitivityRow/value");
    text_offset = FindChild<engine::Text>("panel/btn_offset/text_offset");
    calibration = FindChild<GunOffsetCalibration>("calibratePanel");
    // The panel lies inside this page, so closing it does not enable the page again; this callback
    // is what brings a newly applied offset into its row.
    calibration->onClosed = [this] { RefreshSound(); };
    // Heard while the slider moves: the mixer takes the volume at once.
    musicSlider->onValueChanged.AddListener([this](float v) {
        if (auto* a = GunAudioScript::getAudioScript()) a->setMusicVolume(v);
        RefreshSound();
    });
    soundSlider->onValueChanged.AddListener([this](float v) {
        if (auto* a = GunAudioScript::getAudioScript()) a->setSoundVolume(v);
        RefreshSound();
    });
    sensitivitySlider->onValueChanged.AddListener([this](float v) {
        // Sensitivity goes straight to the profile, with no audio script involved, so it is stored
        // even when there is none.
        GunGameData::DragSensitivity(v);
        RefreshSound();
    });
    FindChild<engine::Button>("panel/btn_offset")->onClick.AddListener([this] {
        ButtonSound();
        calibration->Begin();
    });
    FindChild<engine::Button>("panel/btn_language")->onClick.AddListener([] {
        GunLayerManager::ShowLayer(GunConsts::Layer::GunLanguageLayer);
    });
    FindChild<engine::Button>("panel/btn_rate")->onClick.AddListener([] {
        GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer);
    });
    // The publisher's pages: the same hosts the store listing and the consent texts use.
    FindChild<engine::Button>("panel/btn_privacy")->onClick.AddListener([] { GunGlobalFunc::Privacy(); });
    FindChild<engine::Button>("panel/btn_terms")->onClick.AddListener([] { GunGlobalFunc::TermOfService(); });
    FindChild<engine::Button>("panel/btn_ok")->onClick.AddListener([this] {
        ButtonSound();
        Close();
    });
}

void GunSetLayer::Start() {
    // Without current build settings the version is empty and the label is just "v ".
    const std::string version =
        engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().appVersion : "";
    text_version->SetText("v " + version);
    languageSub_ =
        engine::Messages::Subscribe("RefreshLanguage", [this](const engine::Message&) { RefreshLanguage(); });
    RefreshLanguage();  // and the values, in the player's language
    // The switches carry no text, so RefreshLanguage leaves them out and they need their own first
    // fill.
    RefreshVibrate();
}

// Shown again after the calibration or another screen changed a setting.
void GunSetLayer::OnEnable() {
    LayerBase::OnEnable();
    // Uses the widget pointers that Awake fills in, so Awake has to run first.
    RefreshSound();
}

void GunSetLayer::RefreshSound() {
    GunAudioScript* audio = GunAudioScript::getAudioScript();
    // With no audio script both volumes count as 1, so the sliders stand at full and the labels
    // show 100 percent.
    const float music = audio ? audio->getMusicVolume() : 1.f, sound = audio ? audio->getSoundVolume() : 1.f;
    const float sensitivity = GunGameData::DragSensitivity();
    // The three sliders are set without notifying: their listeners call this method, so a
    // notifying set would lead back here and store the value again.
    musicSlider->SetValueWithoutNotify(music);
    soundSlider->SetValueWithoutNotify(sound);
    sensitivitySlider->SetValueWithoutNotify(sensitivity);
    GunLanguagesTable* lang = GunLanguagesTable::Instance();
    // The volume is a fraction and the label a whole percentage: 0.456 becomes 45.6 and is shown
    // as 46.
    musicValue_->SetText(lang->Percent(static_cast<int>(std::lround(music * 100))));
    soundValue_->SetText(lang->Percent(static_cast<int>(std::lround(sound * 100))));
    sensitivityValue_->SetText(lang->Decimal(sensitivity, 1) + "x");
    const int offset = GunGameData::AudioOffsetMs();
    // Only a positive offset needs its sign added: 35 gives "+35", while -20 brings its own minus
    // and 0 stays bare.
    text_offset->SetText(GunLanguagesTable::Instance()->Name(
        "offset_ms", engine::text::Format(offset > 0 ? "+{0}" : "{0}", offset)));
}

void GunSetLayer::OnDestroy() {
    // Ends the subscription whose callback captures this, so a later language change cannot reach
    // a destroyed page.
    languageSub_.Reset();
}

void GunSetLayer::RefreshLanguage() {
    text_language->SetText(GunLanguagesTable::Instance()->GetLanguageStr());
    // The values carry the language's units and number marks ("ms", "1,0x"), so they are
    // written again in the new language.
    RefreshSound();
}

// Expects at least two children under the button, the second being a RectTransform, since the cast
// below does not check it.
void GunSetLayer::ShowSwitch(engine::Button* button, bool on) {
    button->transform()->GetChild(0)->gameObject()->SetActive(on);
    // Placed along the switch as written; a right-to-left screen mirrors it with the rest.
    auto* knob = static_cast<engine::RectTransform*>(button->transform()->GetChild(1));
    // Only x changes, to 27.5 for on and -27.5 for off; y keeps the height set in the layout.
    knob->SetAnchoredPosition({on ? kKnobOnX : -kKnobOnX, knob->anchoredPosition().y});
}

void GunSetLayer::RefreshVibrate() {
    // Vibration is stored as an int and only 1 counts as on, whereas the pause setting is used
    // directly as a bool.
    ShowSwitch(btn_vibrate, GunGameData::GetIsVibrate() == 1);
    ShowSwitch(btn_pauseAway, GunGameData::PauseOnFocusLoss());
}

void GunSetLayer::OnClickPauseAway() {
    ButtonSound();
    // Flips the stored value, not the state of the button, so the switch cannot drift away from
    // the profile.
    GunGameData::PauseOnFocusLoss(!GunGameData::PauseOnFocusLoss());
    RefreshVibrate();
}

void GunSetLayer::OnClickVibrate() {
    ButtonSound();
    // Any value other than 1 turns into 1, so after one press the setting is either 0 or 1.
    GunGameData::SetIsVibrate(GunGameData::GetIsVibrate() == 1 ? 0 : 1);
    RefreshVibrate();
}
