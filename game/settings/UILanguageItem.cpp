/*
 * Splits a language entry into code and display name, shows the name, and turns a switched-on
 * toggle into a language change. Init must follow Awake, which finds the label and toggle it
 * writes to.
 */
#include "game/settings/UILanguageItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/messages/Messages.h"
#include "engine/text/ArabicShaping.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/settings/GunLanguageLayer.h"

ENGINE_COMPONENT(UILanguageItem);

void UILanguageItem::Awake() {
    mLanguageName = FindChild<engine::Text>("mLanguageName");
    mToggle = GetComponent<engine::Toggle>();
    if (!mToggle) mToggle = FindChild<engine::Toggle>("mToggle");
}

void UILanguageItem::Init(const std::string& languageData, engine::ToggleGroup* group) {
    // Only the first underscore cuts: "en_English" gives data "en" and name "English". Without
    // one, the whole string becomes the code and the label stays empty.
    const size_t cut = languageData.find('_');
    data = languageData.substr(0, cut);
    std::string name = cut == std::string::npos ? std::string() : languageData.substr(cut + 1);
    // Our renderer draws left to right, letter by letter: Arabic needs its joined forms first.
    if (name == "العربية") name = engine::text::ShapeArabic(name);
    mLanguageName->SetText(name);
    // Listeners go before SetIsOn and return after it, so showing the stored language is not taken
    // for a choice.
    mToggle->onValueChanged.RemoveAllListeners();
    if (group) mToggle->SetGroup(group);
    mToggle->SetIsOn(data == GunGameData::Language());
    mToggle->onValueChanged.AddListener([this](bool on) { OnChosen(on); });
}

void UILanguageItem::OnChosen(bool on) {
    if (!on) return;
    GunGameData::Language(data);
    GunLanguagesTable::Instance()->InitLanguage();
    if (GunLanguageLayer::instance) GunLanguageLayer::instance->Close();
    engine::Messages::Post("RefreshLanguage", this);
}
