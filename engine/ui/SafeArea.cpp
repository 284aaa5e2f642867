/*
 * Expresses the safe area as anchors, and remembers the area and screen size it used so that
 * LateUpdate refits only after a change.
 */
#include "engine/ui/SafeArea.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::SafeArea, SafeArea);

namespace engine {

void SafeArea::Refit() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    Rect area = Screen::safeArea();
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    applied_ = area;
    width_ = Screen::width();
    height_ = Screen::height();
    // On a 1000 by 2000 screen, an area at y 100 and 1800 high gives vertical anchors 0.05 and
    // 0.95.
    rt->SetAnchors({area.x / w, area.y / h}, {(area.x + area.width) / w, (area.y + area.height) / h});
    // With no delta or offset, the anchors alone decide the rectangle.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

void SafeArea::OnEnable() {
    Refit();
}

void SafeArea::LateUpdate() {
    if (!(Screen::safeArea() == applied_) || Screen::width() != width_ || Screen::height() != height_)
        Refit();
}

}  // namespace engine
