// A one-line text box the player types into (the song search): pressing it selects it, typed
// text is added at the end and backspace takes back the last letter, Enter (or a press
// elsewhere) ends the edit. `textComponent` shows the text with a caret while selected;
// `placeholder` shows while the text is empty. onValueChanged fires on every change made by
// typing or SetText. Owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Text;

class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;
    int characterLimit = 0;  // in code points; 0 = none

    const std::string& text() const { return text_; }
    void SetText(std::string value);
    bool isFocused() const;
    // Selects the field for typing, as a press on it does.
    void ActivateInputField();

    void OnPointerClick(PointerEventData& data) override;
    void OnTextInput(const std::string& utf8) override;
    void OnEditKey(EditKey key) override;
    void OnDeselect() override;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    // A hidden field gives the keyboard up.
    void OnDisable() override;

private:
    void Show();
    std::string text_;
    std::string textPath_ = "Text", placeholderPath_ = "Placeholder";
    Text* textComponent_ = nullptr;
    GameObject* placeholder_ = nullptr;
};

}  // namespace engine
