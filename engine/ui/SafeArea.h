// Fits its rectangle to the screen's safe area (the part no notch or system bar covers) within
// its canvas's column (engine/ui/WindowLayout.h), so the pages under "Canvas/SafeArea" never hide
// behind them. It refits when enabled and whenever the
// safe area or the screen size changes. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SafeArea : public Component {
public:
    void Refit();

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    Rect applied_{-1, -1, -1, -1};
    int width_ = 0, height_ = 0;
};

}  // namespace engine
