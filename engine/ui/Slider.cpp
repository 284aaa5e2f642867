/*
 * Holds a value within a range and shows it through the anchors of the fill and handle. A pointer
 * event becomes a fraction of the widget's rectangle, then a value, and ends in Set, where every
 * later change of the value is made. Configure only stores paths and the raw value; Awake, which
 * must follow it, finds the rectangles and brings the value into range.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/ui/Canvas.h"

ENGINE_COMPONENT_AS(engine::Slider, Slider);

namespace engine {

void Slider::Configure(const Props& p) {
    Selectable::Configure(p);
    minValue = p.Float("minValue", minValue);
    maxValue = p.Float("maxValue", maxValue);
    wholeNumbers = p.Bool("wholeNumbers", wholeNumbers);
    value_ = p.Float("value", value_);
    std::string d = p.String("direction", "LeftToRight");
    // Any other text, a misspelt one included, means LeftToRight.
    direction = d == "RightToLeft"   ? Direction::RightToLeft
                : d == "BottomToTop" ? Direction::BottomToTop
                : d == "TopToBottom" ? Direction::TopToBottom
                                     : Direction::LeftToRight;
    fillPath_ = p.String("fillRect");
    handlePath_ = p.String("handleRect");
}

void Slider::Awake() {
    Selectable::Awake();
    if (!fillPath_.empty()) fillRect = FindChild<RectTransform>(fillPath_);
    if (!handlePath_.empty()) handleRect = FindChild<RectTransform>(handlePath_);
    Set(value_, false);
    // Set returns early when the value was already valid, so the first drawing has to be asked for
    // here.
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    // The limits may be given in reverse: 10 and 0 still clamp to between 0 and 10.
    float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    v = Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Compared after rounding, so a drag within the same whole number neither redraws nor
    // notifies.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    // Fired last, so a listener sees the new value and the moved visuals.
    if (notify) onValueChanged.Invoke(v);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Works for reversed limits too: 2.5 between 10 and 0 is -7.5 / -10 = 0.75.
    return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) {
    SetValue(Lerp(minValue, maxValue, Clamp01(t)));
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    // A reversed fill grows from the far end: t = 0.3 covers 0.7 to 1, and the handle sits at 0.7.
    float a = reverse ? 1 - t : 0, b = reverse ? 1 : t;
    if (fillRect) {
        // Both anchors are read first so that the other axis keeps its values.
        Vec2 mn = fillRect->anchorMin(), mx = fillRect->anchorMax();
        (axis == 0 ? mn.x : mn.y) = a;
        (axis == 0 ? mx.x : mx.y) = b;
        fillRect->SetAnchors(mn, mx);
    }
    if (handleRect) {
        float at = reverse ? 1 - t : t;
        Vec2 mn = handleRect->anchorMin(), mx = handleRect->anchorMax();
        (axis == 0 ? mn.x : mn.y) = at;
        (axis == 0 ? mx.x : mx.y) = at;
        handleRect->SetAnchors(mn, mx);
    }
}

void Slider::FromPointer(const PointerEventData& data) {
    if (!IsInteractable()) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    auto* canvas = gameObject()->GetComponentInParent<Canvas>();
    if (!rt || !canvas) return;
    Vec3 local = rt->InverseTransformPoint(canvas->ScreenToCanvasPoint(data.position));
    Rect r = rt->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    // Local x 20 in a rectangle starting at -50 and 200 wide is 70 / 200 = 0.35. An empty side
    // gives 0 instead of dividing by zero.
    float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                         : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    FromPointer(data);
}
void Slider::OnDrag(PointerEventData& data) {
    FromPointer(data);
}

}  // namespace engine
