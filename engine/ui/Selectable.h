// The base of widgets the player operates (Button, Toggle, Slider): an interactable switch that
// also honours enclosing canvas groups, and the graphic that shows its state. The enabled ones are
// listed for the focus model (engine/ui/Focus.h); a screen's main button (template "mainButton")
// is what Enter presses there with nothing focused. Owned by its GameObject. Main thread only.
#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Graphic;

class Selectable : public Component {
public:
    bool interactable = true;
    bool mainButton = false;
    Graphic* targetGraphic = nullptr;  // within this widget's own subtree

    // Interactable itself, active and enabled, and not inside a non-interactable canvas group.
    bool IsInteractable() const;
    // Every enabled one, in the order they were enabled.
    static const std::vector<Selectable*>& allEnabled();

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
