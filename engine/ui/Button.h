// A clickable widget: onClick fires on a press and release on it (no drag between) while it is
// interactable. Screens bind it in Awake: btn->onClick.AddListener([this] { Close(); }).
// Owned by its GameObject. Main thread only.
#pragma once
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    // What a click does, without a pointer (keyboard shortcuts, the autoplay bot).
    void Press();
};

}  // namespace engine
