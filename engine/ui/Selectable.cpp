/*
 * Keeps one shared list of the enabled widgets, joined in OnEnable and left in OnDisable, and
 * answers whether a widget can be used now.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/Props.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
std::vector<Selectable*>& Enabled() {
    static std::vector<Selectable*> all;
    return all;
}
}  // namespace

const std::vector<Selectable*>& Selectable::allEnabled() {
    return Enabled();
}

void Selectable::OnEnable() {
    Enabled().push_back(this);
}

void Selectable::OnDisable() {
    // Erasing keeps the others in order, and a widget enabled again goes to the end.
    std::erase(Enabled(), this);
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

void Selectable::Configure(const Props& p) {
    interactable = p.Bool("interactable", interactable);
    mainButton = p.Bool("mainButton", mainButton);
}

void Selectable::Awake() {
    // A graphic assigned before Awake wins over the one on this object.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

}  // namespace engine
