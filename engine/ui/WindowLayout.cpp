#include "engine/ui/WindowLayout.h"

#include <algorithm>

namespace engine {

WindowLayout WindowLayout::For(Vec2 pixels, Vec2 reference) {
    WindowLayout l;
    if (pixels.x <= 0 || pixels.y <= 0 || reference.x <= 0 || reference.y <= 0) {
        l.column = l.window = reference;
        l.columnPixels = {0, 0, std::max(0.f, pixels.x), std::max(0.f, pixels.y)};
        return l;
    }
    l.scale = std::min(pixels.x / reference.x, pixels.y / reference.y);
    l.window = {pixels.x / l.scale, pixels.y / l.scale};
    // The window's own width when it is the narrower of the two (an exact fit, or a rounding
    // hair under it), so the column never pokes out of the window.
    l.column = {std::min(reference.x, l.window.x), l.window.y};
    const float columnWidth = l.column.x * l.scale;
    l.columnPixels = {(pixels.x - columnWidth) * 0.5f, 0, columnWidth, pixels.y};
    return l;
}

}  // namespace engine
