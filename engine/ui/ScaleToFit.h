// Shrinks its object uniformly so its rectangle fits inside its parent's, never growing it past
// its own size: a page laid out for the phone's tall screen keeps its proportions in a wider,
// shorter window. It looks again whenever the parent's size changes (a resize). Owned by its
// GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ScaleToFit : public Component {
public:
    // The scale it last set (1 when it fits as it is).
    float scale() const { return scale_; }
    void Fit();

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    Vec2 fittedTo_{-1, -1};
    float scale_ = 1;
};

}  // namespace engine
