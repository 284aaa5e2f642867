/*
 * Turns the screen's safe rectangle into fractions of the parent's rectangle and sets them as
 * anchors, then raises the bottom edge by what overlays still need. Each ReservesBottom adds its
 * scaled height to one total shared by the whole program and remembers its own share. SafeArea
 * compares that total with the one it last used in every LateUpdate, so the two sides never call
 * each other.
 */
#include "engine/ui/SafeArea.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::SafeArea, SafeArea);
ENGINE_COMPONENT_AS(engine::ReservesBottom, ReservesBottom);

namespace engine {
namespace {
float& Reserved() {
    static float units = 0;
    return units;
}
const bool kReset = OnStaticReset([] { Reserved() = 0; });
}  // namespace

float SafeArea::reservedBottom() {
    return Reserved();
}

void SafeArea::Refit() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    const Rect area = Screen::safeArea();
    applied_ = area;
    width_ = Screen::width();
    height_ = Screen::height();
    // The safe area is in screen pixels and the parent is the canvas's column (WindowLayout.h): the
    // part of the column the safe area covers, as anchors of the parent.
    auto* parent = dynamic_cast<RectTransform*>(rt->parent());
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    Vec2 lo{0, 0}, hi{1, 1};
    // Without a parent rectangle or a canvas the anchors stay at 0 and 1, which fills the parent.
    if (parent && canvas) {
        const Rect pr = parent->rect();
        const Vec3 a = parent->InverseTransformPoint(canvas->ScreenToCanvasPoint({area.x, area.y}));
        const Vec3 b = parent->InverseTransformPoint(
            canvas->ScreenToCanvasPoint({area.x + area.width, area.y + area.height}));
        // A parent with no size yet would make the divisions below meaningless.
        if (pr.width > 0 && pr.height > 0) {
            lo = {Clamp01((a.x - pr.x) / pr.width), Clamp01((a.y - pr.y) / pr.height)};
            hi = {Clamp01((b.x - pr.x) / pr.width), Clamp01((b.y - pr.y) / pr.height)};
        }
    }
    rt->SetAnchors(lo, hi);
    // What stands along the bottom edge comes off the bottom, the top staying where it is.
    reserved_ = Reserved();
    // The anchor may already clear part of the reserve: with lo.y 0.05 in a parent 1000 high it
    // clears 50, so a reserve of 120 takes 70 more and one of 40 takes nothing.
    const float bottom = parent ? std::max(0.f, reserved_ - (lo.y * parent->rect().height)) : reserved_;
    rt->SetSizeDelta({0, -bottom});
    // With the pivot at mid-height, losing 70 units moves both edges in by 35; the shift up by 35
    // puts the top back.
    rt->SetAnchoredPosition({0, bottom / 2});
}

void SafeArea::OnEnable() {
    Refit();
}

void SafeArea::LateUpdate() {
    if (!(Screen::safeArea() == applied_) || Screen::width() != width_ || Screen::height() != height_ ||
        Reserved() != reserved_)
        Refit();
}

void ReservesBottom::Take(float height) {
    // Replaces this component's old share with the new one: in a total of 150 with 100 of its own,
    // a height of 60 leaves 110. taken_ must change along with the total, or the next call
    // subtracts the wrong share.
    Reserved() = std::max(0.f, Reserved() - taken_ + height);
    taken_ = height;
}

void ReservesBottom::OnEnable() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    Take(rt ? rt->size().y * rt->localScale().y : 0);
}

void ReservesBottom::OnDisable() {
    Take(0);
}

void ReservesBottom::LateUpdate() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    const float height = rt ? rt->size().y * rt->localScale().y : 0;
    if (height != taken_) Take(height);
}

}  // namespace engine
