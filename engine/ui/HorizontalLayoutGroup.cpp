#include "engine/ui/HorizontalLayoutGroup.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::HorizontalLayoutGroup, HorizontalLayoutGroup);

namespace engine {

float HorizontalLayoutGroup::preferredWidth() const {
    float w = paddingLeft + paddingRight;
    int n = 0;
    ForEachChild([&](RectTransform& rt) {
        w += rt.rect().width;
        ++n;
    });
    return w + (n > 1 ? spacing * static_cast<float>(n - 1) : 0);
}

void HorizontalLayoutGroup::SetLayoutHorizontal() {
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    Rect area = self->rect();
    int col = static_cast<int>(childAlignment) % 3;  // 0 left, 1 centre, 2 right
    int row = static_cast<int>(childAlignment) / 3;  // 0 upper, 1 middle, 2 lower
    float content = preferredWidth();
    float x = area.x + paddingLeft;
    if (col == 1) x = area.x + (area.width - content) / 2 + paddingLeft;
    if (col == 2) x = area.x + area.width - content + paddingLeft;
    ForEachChild([&](RectTransform& rt) {
        Rect r = rt.rect();
        float top = area.y + area.height - paddingTop, bottom = area.y + paddingBottom;
        float cy = row == 0 ? top - r.height / 2 : row == 2 ? bottom + r.height / 2 : (top + bottom) / 2;
        // Positions are set for the child's pivot so any pivot lands the rectangle in its slot; a
        // mirrored row runs from its right end.
        const float left = self->mirrored() ? area.x + area.width - (x - area.x) - r.width : x;
        Vec3 lp{left - r.x, cy - (r.y + r.height / 2), rt.localPosition().z};
        if (!(rt.localPosition() == lp)) rt.SetLocalPosition(lp);
        x += r.width + spacing;
    });
}

}  // namespace engine
