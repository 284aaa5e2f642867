// Lays its active children out left to right with spacing and padding, each at its own width,
// centred vertically (or by childAlignment). It lays out when enabled and again in every
// LateUpdate while enabled, so adding, hiding or resizing a child takes effect the same frame;
// disabled, it leaves the children where they are. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace engine {

class HorizontalLayoutGroup : public Component {
public:
    float spacing = 0;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    TextAnchor childAlignment = TextAnchor::MiddleLeft;

    // Lays the children out now.
    void SetLayoutHorizontal();
    // Total width the children need, padding included.
    float preferredWidth() const;

protected:
    void Configure(const Props& props) override;
    void OnEnable() override;
    void LateUpdate() override;
};

}  // namespace engine
