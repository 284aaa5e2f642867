// Makes a canvas's design units independent of the screen: with a reference resolution of
// 1080 x 1920 matching width, one design unit is screen width / 1080 pixels on any phone. Owned by
// the canvas's GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    // 0 matches width, 1 matches height, in between blends them (logarithmically).
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // ConstantPixelSize only

    float ScaleFactorFor(float screenWidth, float screenHeight) const;

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
