// Keeps the text widgets of one object showing the text of a language key, and follows every
// language change. Lives on the object of the label it drives (owned by that object); main
// thread only. The widgets are reached through `LabelTarget`s that the UI module's text finders
// fill in when the label wakes, so this component does not depend on any widget type.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/language/GunLanguagesTable.h"

// Read and write access to one text widget.
struct LabelTarget {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    explicit operator bool() const { return static_cast<bool>(set); }
};

class GunLocalizationText : public engine::Component {
public:
    std::string key;
    // Fills the text's "{0}" ("Chapter {0}"); empty for texts without one. Template prop "arg".
    std::string arg;
    LabelTarget text;         // the UI text on this object
    LabelTarget textMeshPro;  // the 3-D text on this object

    // A finder looks at the label's object and fills `text` and/or `textMeshPro`. Each widget
    // module that can carry a label adds one (once, at start-up).
    using TextFinder = std::function<void(GunLocalizationText&)>;
    static void AddTextFinder(TextFinder finder);

    // Shows Name(key) on both widgets; nothing when the key is empty or the table has not loaded
    // yet (the template's own text stays until then).
    void OnHasChanged();
    void ChangeKey(std::string newKey);

protected:
    void Configure(const engine::Props& props) override;  // "key"
    void Awake() override;     // finds the widgets; an empty key takes the label's text
    void OnEnable() override;  // shows the current text as soon as it shows
    void Start() override;     // follows language changes, shows the current text
    void OnDestroy() override;

private:
    LanguageChangeEvent::Token handler;
};
