// How every screen fits any window: the one layout rule of the UI, computed here and nowhere else.
// Pure arithmetic over a window size; any thread.
//
// Screens are drawn for a portrait phone: 1080 design units across, 1920 tall (the canvas
// scaler's reference resolution). A window of W x H pixels, whatever its shape, shows them so:
//
//  1. Scale: the largest at which the whole reference fits, k = min(W / 1080, H / 1920) pixels per
//     unit. Nothing is ever cut off, and text keeps its size relative to the window's short side.
//  2. The column: every canvas is 1080 units wide and H / k units tall (1920 or more), centred in
//     the window. Screens anchor to the column as they would to a phone: a taller window (up to
//     9:21) gives them more height, which lists fill with rows; a wider one (landscape, up to
//     21:9) leaves the spare width on both sides to the backdrop.
//  3. Reaching the edges: a graphic that should cover the whole window anyway (a backdrop, the veil
//     behind a pop-up, a bar's plate, the play's steering surface) says so with "fillWindow" on
//     its Graphic; only its picture and its touch area grow, its children still lay out in the
//     column (Graphic::DrawnRect).
//  4. The play: the road is as wide as the column (GunLayerManager's width and height are the
//     column's), so its proportions never change; the world beyond the road shows on the sides.
//
// Pop-ups taller than the column shrink to fit it with ScaleToFit; a safe area (notch, system
// bars) narrows the "Canvas/SafeArea" page inside the column (SafeArea).
#pragma once
#include "engine/core/Math.h"

namespace engine {

struct WindowLayout {
    float scale = 1;      // screen pixels per design unit
    Vec2 column{};        // the canvas: the reference width across, the window's height tall (units)
    Vec2 window{};        // the whole window in design units
    Rect columnPixels{};  // where the column stands in the window (pixels, origin lower-left)

    // The rule above for a window of `pixels`, with screens designed at `reference` units.
    static WindowLayout For(Vec2 pixels, Vec2 reference);
};

}  // namespace engine
