// What the row and column layouts share: spacing, padding and where the children sit across the
// line, read from the template, and laying out when enabled and in every LateUpdate while enabled
// (so adding, hiding or resizing a child takes effect the same frame). Owned by its GameObject.
// Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

class LayoutGroup : public Component {
public:
    float spacing = 0;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    TextAnchor childAlignment = TextAnchor::MiddleLeft;

    // Lays the children out now.
    virtual void Layout() = 0;

protected:
    void Configure(const Props& props) override;
    void OnEnable() override;
    void LateUpdate() override;
    // The active children with a rectangle, in order.
    template <class Fn>
    void ForEachChild(Fn fn) const;
};

template <class Fn>
void LayoutGroup::ForEachChild(Fn fn) const {
    for (int i = 0; i < transform()->childCount(); ++i) {
        auto* rt = dynamic_cast<RectTransform*>(transform()->GetChild(i));
        if (rt && rt->gameObject()->activeSelf()) fn(*rt);
    }
}

}  // namespace engine
