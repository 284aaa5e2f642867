#include "game/settings/GunSetLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/platform/BuildSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/platform/GunGlobalFunc.h"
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
    vibrateObj = btn_vibrate->transform()->GetChild(0)->gameObject();
    knob_ = btn_vibrate->transform()->GetChild(1);
    text_version = FindChild<engine::Text>("panel/text_version");
    text_language = FindChild<engine::Text>("panel/btn_language/text_language");

    btn_vibrate->onClick.AddListener([this] { OnClickVibrate(); });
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
    const std::string version =
        engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().appVersion : "";
    text_version->SetText("v " + version);
    languageSub_ =
        engine::Messages::Subscribe("RefreshLanguage", [this](const engine::Message&) { RefreshLanguage(); });
    RefreshLanguage();
    RefreshVibrate();
}

void GunSetLayer::OnDestroy() {
    languageSub_.Reset();
}

void GunSetLayer::RefreshLanguage() {
    text_language->SetText(GunLanguagesTable::Instance()->GetLanguageStr());
}

void GunSetLayer::RefreshVibrate() {
    const bool on = GunGameData::GetIsVibrate() == 1;
    vibrateObj->SetActive(on);
    // Placed along the switch as written; a right-to-left screen mirrors it with the rest.
    auto* knob = static_cast<engine::RectTransform*>(knob_);
    knob->SetAnchoredPosition({on ? kKnobOnX : -kKnobOnX, knob->anchoredPosition().y});
}

void GunSetLayer::OnClickVibrate() {
    ButtonSound();
    GunGameData::SetIsVibrate(GunGameData::GetIsVibrate() == 1 ? 0 : 1);
    RefreshVibrate();
}
