// Fits its rectangle to the screen's safe area (the part no notch or system bar covers) within
// its canvas's column (engine/ui/WindowLayout.h), less what an overlay along the bottom edge keeps
// (ReservesBottom: a banner ad), so the pages under "Canvas/SafeArea" never hide behind them. It refits when
// enabled and whenever the safe area or the screen size changes. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SafeArea : public Component {
public:
    void Refit();
    // Design units kept clear along the window's bottom edge by overlays that stand there now.
    static float reservedBottom();

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    Rect applied_{-1, -1, -1, -1};
    int width_ = 0, height_ = 0;
    float reserved_ = -1;
};

// An overlay along the window's bottom edge (a banner ad) that pages must not lie under: while it
// is active its height is taken off the bottom of every SafeArea, so their lists and buttons end
// above it. On the overlay's root, in a canvas of the same design size. Main thread only.
class ReservesBottom : public Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void Take(float height);
    float taken_ = 0;
};

}  // namespace engine
