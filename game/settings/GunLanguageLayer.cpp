/*
 * Builds the language list once, in Start, from two parallel lists of the text table: codes and
 * display names. Each row is an instance of a template whose path and height can come from the
 * layer's properties, and it joins the toggle group on the root. Awake must have found that root
 * before Start uses it.
 */
#include "game/settings/GunLanguageLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/language/GunLanguagesTable.h"
#include "game/settings/UILanguageItem.h"

ENGINE_COMPONENT(GunLanguageLayer);

void GunLanguageLayer::Configure(const engine::Props& p) {
    LayerBase::Configure(p);
    languageItem = p.String("languageItem", languageItem);
    rowHeight = p.Float("rowHeight", rowHeight);
}

void GunLanguageLayer::Awake() {
    LayerBase::Awake();
    instance = engine::Ref<GunLanguageLayer>(this);
    root = FindChild<engine::Transform>("panel/root");
    backbtn = FindChild<engine::Button>("panel/backbtn");
    backbtn->onClick.AddListener([this] { Close(); });
}

void GunLanguageLayer::OnDestroy() {
    // Cleared only if it still points here: a layer opened since then has put itself in `instance`
    // and must stay registered.
    if (instance.get() == this) instance = nullptr;
}

void GunLanguageLayer::Start() {
    auto tmpl = engine::Resources::LoadTemplate(languageItem);
    if (!tmpl) {
        engine::Log::Error("GunLanguageLayer: no row template " + languageItem);
        return;
    }
    auto* group = root->gameObject()->GetComponent<engine::ToggleGroup>();
    const GunLanguagesTable* table = GunLanguagesTable::Instance();
    const auto& codes = table->supportedList;
    const auto& names = table->supportedListShow;
    for (size_t i = 0; i < codes.size(); ++i) {
        engine::GameObject* row = engine::Instantiate(tmpl, root);
        if (!row) continue;
        row->SetName(codes[i]);
        // Rows are placed by their centre: with a height of 100, row 0 sits at -50 and row 1 at
        // -150. The root's height is not changed here.
        if (auto* rt = dynamic_cast<engine::RectTransform*>(row->transform()))
            rt->SetAnchoredPosition({0, -rowHeight * (static_cast<float>(i) + 0.5f)});
        // A code without a display name shows itself, so "en" would be passed as "en_en".
        const std::string shown = i < names.size() ? names[i] : codes[i];
        if (auto* item = row->GetComponent<UILanguageItem>()) item->Init(codes[i] + "_" + shown, group);
    }
}
