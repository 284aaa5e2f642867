/*
 * Works out the scale from design units to pixels and the canvas size that goes with it. Both
 * functions have to pick the column rule under the same conditions, or a canvas's rectangle and
 * its point conversions would disagree.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/ui/WindowLayout.h"

ENGINE_COMPONENT_AS(engine::CanvasScaler, CanvasScaler);

namespace engine {

float CanvasScaler::ScaleFactorFor(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    if (screenMatchMode == ScreenMatchMode::Column)
        return WindowLayout::For({w, h}, referenceResolution).scale;
    // Blending logarithms lets opposite ratios cancel out: twice the reference width and half its
    // height at 0.5 give logs 1 and -1, so the scale is 1, where a plain average would give 1.25.
    float logW = std::log2(w / referenceResolution.x);
    float logH = std::log2(h / referenceResolution.y);
    return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

Vec2 CanvasScaler::CanvasSizeFor(float w, float h) const {
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize && screenMatchMode == ScreenMatchMode::Column &&
        referenceResolution.x > 0 && referenceResolution.y > 0 && w > 0 && h > 0)
        return WindowLayout::For({w, h}, referenceResolution).column;
    // Outside the column rule the canvas covers the whole screen: 1080 x 1920 pixels at a constant
    // scale of 2 make 540 x 960 units.
    const float k = ScaleFactorFor(w, h);
    return {w / k, h / k};
}

void CanvasScaler::Configure(const Props& p) {
    // Each mode changes only when its property is given; an unknown text selects
    // ScaleWithScreenSize here and Column below.
    if (p.Has("uiScaleMode")) {
        uiScaleMode = p.String("uiScaleMode") == "ConstantPixelSize" ? ScaleMode::ConstantPixelSize
                                                                     : ScaleMode::ScaleWithScreenSize;
    }
    if (p.Has("screenMatchMode")) {
        screenMatchMode = p.String("screenMatchMode") == "MatchWidthOrHeight"
                              ? ScreenMatchMode::MatchWidthOrHeight
                              : ScreenMatchMode::Column;
    }
    referenceResolution = p.GetVec2("referenceResolution", referenceResolution);
    matchWidthOrHeight = p.Float("matchWidthOrHeight", matchWidthOrHeight);
    scaleFactor = p.Float("scaleFactor", scaleFactor);
}

}  // namespace engine
