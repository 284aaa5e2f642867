/*
 * Pointer clicks go through Press, which invokes onClick only while the button is interactable.
 */
#include "engine/ui/Button.h"

#include "engine/assets/ComponentRegistry.h"

ENGINE_COMPONENT_AS(engine::Button, Button);

namespace engine {

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
