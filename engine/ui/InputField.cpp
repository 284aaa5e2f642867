/*
 * Keeps a line of UTF-8 text and edits it at its end. Typing and backspace both go through
 * SetText, which redraws and then tells listeners. Whether the field is being edited is not stored
 * here: it is the EventSystem's selection, which Show reads to decide on caret and placeholder.
 */
#include "engine/ui/InputField.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT_AS(engine::InputField, InputField);

namespace engine {
namespace {

size_t CodePoints(const std::string& s) {
    // Continuation bytes (10xxxxxx) are not counted, so "é", bytes C3 A9, counts as one.
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

void InputField::Configure(const Props& p) {
    Selectable::Configure(p);
    textPath_ = p.String("textComponent", textPath_);
    placeholderPath_ = p.String("placeholder", placeholderPath_);
    characterLimit = p.Int("characterLimit", characterLimit);
}

void InputField::Awake() {
    Selectable::Awake();
    textComponent_ = FindChild<Text>(textPath_);
    placeholder_ = TryFindChild<GameObject>(placeholderPath_);
    Show();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Checked first so that hiding this field does not drop another object's selection.
    if (isFocused()) EventSystem::current().SetSelected(nullptr);
}

bool InputField::isFocused() const {
    return EventSystem::current().selected() == gameObject();
}

void InputField::SetText(std::string value) {
    // An unchanged value fires no event, so a listener may set the same text again without
    // looping.
    if (value == text_) return;
    text_ = std::move(value);
    Show();
    onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    EventSystem::current().SetSelected(gameObject());
    Show();
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnTextInput(const std::string& utf8) {
    std::string typed;
    for (char c : utf8)
        if (c != '\n' && c != '\r' && c != '\t') typed += c;  // one line
    if (typed.empty()) return;
    // Input over the limit is refused whole, not cut: with a limit of 10 and 8 present, "abc" adds
    // nothing.
    if (characterLimit > 0 && CodePoints(text_) + CodePoints(typed) > static_cast<size_t>(characterLimit))
        return;
    SetText(text_ + typed);
}

void InputField::OnEditKey(EditKey key) {
    if (key == EditKey::Enter) {
        EventSystem::current().SetSelected(nullptr);
        return;
    }
    if (text_.empty()) return;
    // The last letter, however many bytes it takes.
    std::string shorter = text_;
    // Drops continuation bytes, then the lead byte below: for "é", A9 goes here and C3 after.
    while (!shorter.empty() && (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80)
        shorter.pop_back();
    if (!shorter.empty()) shorter.pop_back();
    SetText(std::move(shorter));
}

void InputField::OnDeselect() {
    Show();
    onEndEdit.Invoke(text_);
}

void InputField::Show() {
    if (!textComponent_) return;
    // The caret is added for display and never enters text_.
    textComponent_->SetText(isFocused() ? text_ + "|" : text_);
    if (placeholder_) placeholder_->SetActive(text_.empty() && !isFocused());
}

}  // namespace engine
