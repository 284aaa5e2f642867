// The base of everything a canvas draws (Image, Text): a colour and whether the pointer can hit
// it. The raycaster only ever hits graphics. Owned by its GameObject, which carries a
// RectTransform. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The canvas that draws this graphic (the nearest one up the hierarchy), or null.
    Canvas* canvas() const;
    // The alpha the renderer uses: colour alpha times every enclosing canvas group's alpha.
    float EffectiveAlpha() const;

    // Queues this graphic for a mesh (vertices) or layout rebuild before the next draw; see
    // CanvasUpdateRegistry. Widgets call it when what they show changes shape.
    void SetVerticesDirty();
    void SetLayoutDirty();

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
