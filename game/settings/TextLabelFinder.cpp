// Lets every language label drive the engine's own UI text: a GunLocalizationText on an object
// with an engine::Text writes its key's text there, and so re-labels live whenever the language
// changes. Registered once when the game library loads, before any label wakes.
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/language/GunLocalizationText.h"

namespace {

const bool registered = [] {
    GunLocalizationText::AddTextFinder([](GunLocalizationText& label) {
        auto* text = label.gameObject()->GetComponent<engine::Text>();
        if (!text) return;
        engine::Ref<engine::Text> ref(text);
        label.text.get = [ref] { return ref ? ref->text : std::string(); };
        label.text.set = [ref](const std::string& value) {
            if (ref) ref->SetText(value);
        };
    });
    return true;
}();

}  // namespace
