// The base of widgets the player operates (Button, Toggle, Slider): an interactable switch that
// also honours enclosing canvas groups, and the graphic that shows its state. Owned by its
// GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class Graphic;

class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // within this widget's own subtree

    // Interactable itself, active and enabled, and not inside a non-interactable canvas group.
    bool IsInteractable() const;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
};

}  // namespace engine
