// Lays its active children out left to right (right to left when mirrored) with spacing and
// padding, each at its own width, centred vertically (or by childAlignment). Laid out as every
// LayoutGroup is; disabled, it leaves the children where they are. Owned by its GameObject. Main
// thread only.
#pragma once
#include "engine/ui/LayoutGroup.h"

namespace engine {

class HorizontalLayoutGroup : public LayoutGroup {
public:
    void Layout() override { SetLayoutHorizontal(); }
    void SetLayoutHorizontal();
    // Total width the children need, padding included.
    float preferredWidth() const;
};

}  // namespace engine
