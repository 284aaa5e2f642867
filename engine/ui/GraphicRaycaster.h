// Lets the pointer hit the graphics of its canvas. Disabling it (GunLayerManager's
// SetOperationsState) makes the whole canvas transparent to touches; canvases without one are never
// hit. Owned by the canvas's GameObject. Main thread only.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int depth = 0;  // draw order within the canvas; higher is on top
    Vec3 worldPosition{};
};

class GraphicRaycaster : public Component {
public:
    bool ignoreReversedGraphics = true;
    // Appends the graphics under the screen point, topmost first.
    void Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) const;
};

}  // namespace engine
