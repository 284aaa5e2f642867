/*
 * Works out where a canvas element draws and takes touches, and how opaque it is. DrawnRect gives
 * the local rectangle, stretched to the window when fillWindow asks for it, and ContainsWorldPoint
 * tests against the same area so picture and touch agree. The dirty calls only queue the element
 * with CanvasUpdateRegistry.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Props.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasUpdateRegistry.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    // Null when the object's transform is not a RectTransform, so callers check before use.
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

float Graphic::EffectiveAlpha() const {
    return color.a * CanvasGroup::AlphaAt(gameObject());
}

Rect Graphic::DrawnRect() const {
    auto* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    if (fillWindow == FillWindow::None) return r;
    // Climbs past nested canvases, because the window and column corners below are taken from the
    // root canvas.
    Canvas* root = canvas();
    while (root && !root->isRootCanvas()) root = root->gameObject()->parent()->GetComponentInParent<Canvas>();
    if (!root || root->renderMode == RenderMode::WorldSpace || !root->rectTransform()) return r;
    // The window's and the column's corners in this rectangle's own plane.
    const Vec3 w0 = rt->InverseTransformPoint(root->ScreenToCanvasPoint({0, 0}));
    const Vec3 w1 = rt->InverseTransformPoint(root->ScreenToCanvasPoint(
        {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}));
    const auto column = root->rectTransform()->GetWorldCorners();
    const Vec3 c0 = rt->InverseTransformPoint(column[0]), c1 = rt->InverseTransformPoint(column[2]);
    // A rectangle scaled to nothing (a pop-up's first frame) has no window to reach.
    for (const Vec3& v : {w0, w1, c0, c1})
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return r;
    // To the window's edges, and as far past them as the rectangle already stands past the
    // column's (a bar whose rounded ends are meant to be out of sight keeps them so).
    auto reach = [](float& lo, float& size, float window0, float window1, float column0, float column1) {
        const float hi = lo + size;
        // Sorted first, since the conversion into local space can swap the two ends, as under a
        // negative scale.
        const float wl = std::min(window0, window1), wh = std::max(window0, window1);
        const float cl = std::min(column0, column1), ch = std::max(column0, column1);
        // Never shrinks the rectangle. With a column of 0 to 100, a window of -20 to 120 and a
        // rectangle of -5 to 105, each end overhangs the column by 5, so the result runs from -25
        // to 125.
        const float from = std::min(lo, wl - std::max(0.f, cl - lo));
        const float to = std::max(hi, wh + std::max(0.f, hi - ch));
        lo = from;
        size = to - from;
    };
    // Testing for the other axis lets Both pass this check and the next.
    if (fillWindow != FillWindow::Height) reach(r.x, r.width, w0.x, w1.x, c0.x, c1.x);
    if (fillWindow != FillWindow::Width) reach(r.y, r.height, w0.y, w1.y, c0.y, c1.y);
    return r;
}

bool Graphic::ContainsWorldPoint(Vec3 world) const {
    auto* rt = rectTransform();
    if (!rt) return false;
    if (fillWindow == FillWindow::None) return rt->ContainsWorldPoint(world);
    // DrawnRect is in local space, so the point is brought there before the test.
    return DrawnRect().Contains(rt->InverseTransformPoint(world).xy());
}

void Graphic::SetVerticesDirty() {
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty() {
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void Graphic::Configure(const Props& p) {
    color = p.GetColor("color", color);
    raycastTarget = p.Bool("raycastTarget", raycastTarget);
    // Without the key the current value stays; any other string, "none" included, throws.
    if (p.Has("fillWindow")) {
        const std::string fill = p.String("fillWindow");
        if (fill == "width")
            fillWindow = FillWindow::Width;
        else if (fill == "height")
            fillWindow = FillWindow::Height;
        else if (fill == "both")
            fillWindow = FillWindow::Both;
        else
            throw ContentError(Describe() + ": fillWindow is \"width\", \"height\" or \"both\", not \"" +
                               fill + "\"");
    }
}

}  // namespace engine
