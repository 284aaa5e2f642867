// The base of everything a canvas draws (Image, Text): a colour and whether the pointer can hit
// it. The raycaster only ever hits graphics. A graphic may reach the window's edges beyond its
// canvas's column (engine/ui/WindowLayout.h, rule 3). Owned by its GameObject, which carries a
// RectTransform. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

class Graphic : public Component {
public:
    // Which of its rectangle's extents the picture and the touch area stretch to the window's
    // edges (template "fillWindow": "width", "height" or "both").
    enum class FillWindow { None, Width, Height, Both };

    Color color = Color::White();
    bool raycastTarget = true;
    FillWindow fillWindow = FillWindow::None;

    RectTransform* rectTransform() const;
    // The canvas that draws this graphic (the nearest one up the hierarchy), or null.
    Canvas* canvas() const;
    // The alpha the renderer uses: colour alpha times every enclosing canvas group's alpha.
    float EffectiveAlpha() const;
    // Where it draws and takes touches, in its rectangle's local space: the rectangle, stretched
    // as fillWindow says to the window's edges (and as far beyond them as it already stands
    // beyond its column's).
    Rect DrawnRect() const;
    bool ContainsWorldPoint(Vec3 world) const;

    // Queues this graphic for a mesh (vertices) or layout rebuild before the next draw; see
    // CanvasUpdateRegistry. Widgets call it when what they show changes shape.
    void SetVerticesDirty();
    void SetLayoutDirty();

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
