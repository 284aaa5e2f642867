// Lays its active children out top to bottom with spacing and padding, each at its own height,
// on the left of the column (or by childAlignment): the rows of a pop-up's comparison table.
// Laid out as every LayoutGroup is. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/ui/LayoutGroup.h"

namespace engine {

class VerticalLayoutGroup : public LayoutGroup {
public:
    void Layout() override;
    // Total height the children need, padding included.
    float preferredHeight() const;
};

}  // namespace engine
