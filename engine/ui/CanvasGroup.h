// Fades and switches input for a whole subtree: alpha multiplies every graphic below it,
// blocksRaycasts false lets the pointer pass through, interactable false disables the
// selectables below it. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Stops the walk up: groups above this one no longer count.
    bool ignoreParentGroups = false;

    // What a child of `object` sees once all enabled groups above it (and on it) are combined.
    static float AlphaAt(const GameObject* object);
    static bool BlocksRaycastsAt(const GameObject* object);
    static bool InteractableAt(const GameObject* object);

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
