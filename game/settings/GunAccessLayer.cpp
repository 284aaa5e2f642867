/*
 * Binds the accessibility controls to the stored profile. Awake looks up the widgets and hangs a
 * listener on each; a listener writes its one setting to GunGameData and then calls Refresh, which
 * reads the settings back and redraws the whole page. What is on screen therefore comes from the
 * profile and not from the widgets. Start does the first fill and repeats it on "RefreshLanguage",
 * until OnDestroy ends the subscription.
 */
#include "game/settings/GunAccessLayer.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/settings/GunSetLayer.h"

ENGINE_COMPONENT(GunAccessLayer);

namespace {
void ButtonSound() {
    if (auto* a = GunAudioScript::getAudioScript()) a->playSound_btn();
}
}  // namespace

const char* GunAccessLayer::VisionKey(int vision) {
    // The cast accepts any int: a number outside the enum matches no case and ends at the standard
    // key, just as Standard does through its break.
    switch (static_cast<GunGameData::ColourVision>(vision)) {
        case GunGameData::ColourVision::Deuteranopia:
            return "vision_deuteranopia";
        case GunGameData::ColourVision::Protanopia:
            return "vision_protanopia";
        case GunGameData::ColourVision::Tritanopia:
            return "vision_tritanopia";
        case GunGameData::ColourVision::Standard:
            break;
    }
    return "vision_standard";
}

void GunAccessLayer::Awake() {
    LayerBase::Awake();
    btn_reduceFlashing = FindChild<engine::Button>("panel/btn_reduceFlashing");
    btn_largeAim = FindChild<engine::Button>("panel/btn_largeAim");
    btn_vision = FindChild<engine::Button>("panel/btn_vision");
    btn_ghost = FindChild<engine::Button>("panel/btn_ghost");
    text_vision = FindChild<engine::Text>("panel/btn_vision/text_vision");
    textSizeSlider = FindChild<engine::Slider>("panel/textSizeRow/slider");
    textSizeValue = FindChild<engine::Text>("panel/textSizeRow/value");
    btn_reduceFlashing->onClick.AddListener([this] {
        ButtonSound();
        GunGameData::ReduceFlashing(!GunGameData::ReduceFlashing());
        Refresh();
    });
    btn_largeAim->onClick.AddListener([this] {
        ButtonSound();
        GunGameData::LargeAimMark(!GunGameData::LargeAimMark());
        Refresh();
    });
    btn_ghost->onClick.AddListener([this] {
        ButtonSound();
        GunGameData::GhostMark(!GunGameData::GhostMark());
        Refresh();
    });
    btn_vision->onClick.AddListener([this] {
        ButtonSound();
        // Steps to the next vision and wraps: the last one, kColourVisions - 1, plus one leaves
        // remainder 0, the first. This relies on the values running from 0 without gaps.
        const int next = (static_cast<int>(GunGameData::Vision()) + 1) % GunGameData::kColourVisions;
        GunGameData::Vision(static_cast<GunGameData::ColourVision>(next));
        Refresh();
    });
    // Whole percent steps, so the stored value is what the label says.
    textSizeSlider->onValueChanged.AddListener([this](float v) {
        const float scale = std::round(v * 100.f) / 100.f;
        GunGameData::TextScale(scale);
        // Takes the scale read back from the profile, not the local one, so the labels follow what
        // was really stored.
        engine::Text::SetTextScale(GunGameData::TextScale());
        Refresh();
    });
    FindChild<engine::Button>("panel/btn_ok")->onClick.AddListener([this] {
        ButtonSound();
        Close();
    });
}

void GunAccessLayer::Start() {
    languageSub_ =
        engine::Messages::Subscribe("RefreshLanguage", [this](const engine::Message&) { Refresh(); });
    Refresh();
}

void GunAccessLayer::OnDestroy() {
    // The callback captures this, so it must not outlive the layer.
    languageSub_.Reset();
}

void GunAccessLayer::Refresh() {
    GunSetLayer::ShowSwitch(btn_reduceFlashing, GunGameData::ReduceFlashing());
    GunSetLayer::ShowSwitch(btn_largeAim, GunGameData::LargeAimMark());
    GunSetLayer::ShowSwitch(btn_ghost, GunGameData::GhostMark());
    text_vision->SetText(
        GunLanguagesTable::Instance()->Name(VisionKey(static_cast<int>(GunGameData::Vision()))));
    const float scale = GunGameData::TextScale();
    // Set without notifying, because the slider's listener itself calls Refresh and would be
    // entered again from here.
    textSizeSlider->SetValueWithoutNotify(scale);
    // Rounded, not cut, so a product such as 114.99 shows as 115%.
    textSizeValue->SetText(engine::text::Format("{0}%", static_cast<int>(std::lround(scale * 100))));
}
