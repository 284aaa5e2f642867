#include "game/language/GunLocalizationText.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/text/Format.h"

ENGINE_COMPONENT(GunLocalizationText);

namespace {
std::vector<GunLocalizationText::TextFinder>& Finders() {
    static std::vector<GunLocalizationText::TextFinder> finders;
    return finders;
}
}  // namespace

void GunLocalizationText::AddTextFinder(TextFinder finder) {
    Finders().push_back(std::move(finder));
}

void GunLocalizationText::Configure(const engine::Props& props) {
    Component::Configure(props);
    key = props.String("key", key);
    arg = props.String("arg", arg);
}

void GunLocalizationText::Awake() {
    for (const auto& find : Finders()) find(*this);
    if (!key.empty()) return;
    if (textMeshPro && textMeshPro.get) {
        key = textMeshPro.get();
    } else if (text && text.get) {
        key = text.get();
    }
}

void GunLocalizationText::Start() {
    // Subscribing through Instance() rather than only when the table already exists: labels of
    // the boot screen start before the first load and must still pick up its texts.
    handler = GunLanguagesTable::Instance()->OnLanguageChange.Add([this] { OnHasChanged(); });
    OnHasChanged();
}

// A label that comes into view (a button shown later) reads in the language at once, not a
// frame later when it starts.
void GunLocalizationText::OnEnable() {
    OnHasChanged();
}

void GunLocalizationText::OnHasChanged() {
    if (key.empty() || !GunLanguagesTable::Exists()) return;
    const auto* table = GunLanguagesTable::Instance();
    if (!table->IsLoaded()) return;
    const std::string value = arg.empty() ? table->Name(key) : engine::text::Format(table->Name(key), arg);
    if (text) text.set(value);
    if (textMeshPro) textMeshPro.set(value);
}

void GunLocalizationText::ChangeKey(std::string newKey) {
    key = std::move(newKey);
    OnHasChanged();
}

void GunLocalizationText::OnDestroy() {
    handler.Reset();
}
