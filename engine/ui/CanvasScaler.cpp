/*
 * Turns a screen size into pixels per design unit, either a fixed factor or a blend of the width
 * and height ratios to the reference resolution.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"

ENGINE_COMPONENT_AS(engine::CanvasScaler, CanvasScaler);

namespace engine {

float CanvasScaler::ScaleFactorFor(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // Sizes that are zero or negative have no usable logarithm, so they give a neutral 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    float logW = std::log2(w / referenceResolution.x);
    float logH = std::log2(h / referenceResolution.y);
    // Blending logarithms lets opposite ratios cancel: twice the width and half the height at
    // match 0.5 give 2^0 = 1, where a plain average would give 1.25.
    return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

void CanvasScaler::Configure(const Props& p) {
    if (p.Has("uiScaleMode")) {
        uiScaleMode = p.String("uiScaleMode") == "ConstantPixelSize" ? ScaleMode::ConstantPixelSize
                                                                     : ScaleMode::ScaleWithScreenSize;
    }
    referenceResolution = p.GetVec2("referenceResolution", referenceResolution);
    matchWidthOrHeight = p.Float("matchWidthOrHeight", matchWidthOrHeight);
    scaleFactor = p.Float("scaleFactor", scaleFactor);
}

}  // namespace engine
