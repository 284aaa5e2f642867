// Makes a canvas's design units independent of the screen. The game's canvases follow the window
// layout rule (engine/ui/WindowLayout.h): the 1080 x 1920 reference fits whole in any window and
// the canvas is a column of the reference width, centred. The older "match width or height" blend
// stays for canvases that ask for it. Owned by the canvas's GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // Column: the window layout rule. MatchWidthOrHeight: the canvas covers the whole screen at
    // a scale blended between the width's and the height's by matchWidthOrHeight.
    enum class ScreenMatchMode { Column, MatchWidthOrHeight };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Column;
    Vec2 referenceResolution{1080, 1920};
    // 0 matches width, 1 matches height, in between blends them (logarithmically).
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // ConstantPixelSize only

    float ScaleFactorFor(float screenWidth, float screenHeight) const;
    // The canvas rectangle, in design units, on a screen of that size.
    Vec2 CanvasSizeFor(float screenWidth, float screenHeight) const;

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
