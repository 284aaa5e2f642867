// One row of the language list: the language's own name and a toggle, the rows of one list
// forming a group. Choosing a row stores the language, reloads the texts, closes the list and
// tells the settings page. Made by GunLanguageLayer, owned by its row object. Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
class Toggle;
class ToggleGroup;
}  // namespace engine

class UILanguageItem : public engine::Component {
public:
    engine::Text* mLanguageName = nullptr;
    std::string data;  // the language code
    engine::Toggle* mToggle = nullptr;

    // `languageData` is "<code>_<display name>".
    void Init(const std::string& languageData, engine::ToggleGroup* group);

protected:
    void Awake() override;

private:
    void OnChosen(bool on);
};
