/*
 * Supplies the shared switch and graphic lookup; a subclass overriding Configure or Awake must
 * call these for them to work.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/Props.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

void Selectable::Configure(const Props& p) {
    interactable = p.Bool("interactable", interactable);
}

void Selectable::Awake() {
    // A graphic assigned earlier is kept.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

}  // namespace engine
