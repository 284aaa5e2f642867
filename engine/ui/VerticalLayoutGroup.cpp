#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/assets/ComponentRegistry.h"

ENGINE_COMPONENT_AS(engine::VerticalLayoutGroup, VerticalLayoutGroup);

namespace engine {

float VerticalLayoutGroup::preferredHeight() const {
    float h = paddingTop + paddingBottom;
    int n = 0;
    ForEachChild([&](RectTransform& rt) {
        h += rt.rect().height;
        ++n;
    });
    return h + (n > 1 ? spacing * static_cast<float>(n - 1) : 0);
}

void VerticalLayoutGroup::Layout() {
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    const Rect area = self->rect();
    const int col = static_cast<int>(childAlignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(childAlignment) / 3;  // 0 upper, 1 middle, 2 lower
    const float content = preferredHeight();
    float y = area.y + area.height - paddingTop;  // the top of the next child
    if (row == 1) y = area.y + area.height - (area.height - content) / 2 - paddingTop;
    if (row == 2) y = area.y + content - paddingTop;
    ForEachChild([&](RectTransform& rt) {
        const Rect r = rt.rect();
        const float left = area.x + paddingLeft, right = area.x + area.width - paddingRight;
        const float cx = col == 0 ? left + r.width / 2 : col == 2 ? right - r.width / 2 : (left + right) / 2;
        // Positions are set for the child's pivot so any pivot lands the rectangle in its slot.
        const Vec3 lp{cx - (r.x + r.width / 2), y - (r.y + r.height), rt.localPosition().z};
        if (!(rt.localPosition() == lp)) rt.SetLocalPosition(lp);
        y -= r.height + spacing;
    });
}

}  // namespace engine
