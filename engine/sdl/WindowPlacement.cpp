#include "engine/sdl/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {
namespace {

// The window with its title bar, as it takes room on a display.
ScreenRect Framed(const ScreenRect& w, int titleBar) {
    return {w.x, w.y - titleBar, w.width, w.height + titleBar};
}

// How much of `a` lies on `b`.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

ScreenRect FitInto(int width, int height, const ScreenRect& room) {
    if (width <= 0 || height <= 0 || room.width <= 0 || room.height <= 0)
        return {room.x, room.y, width, height};
    const double k = std::min({1.0, double(room.width) / width, double(room.height) / height});
    const int w = std::max(1, static_cast<int>(std::floor(width * k + 1e-6))),
              h = std::max(1, static_cast<int>(std::floor(height * k + 1e-6)));
    return {room.x + (room.width - w) / 2, room.y + (room.height - h) / 2, w, h};
}

WindowPlacement PlaceWindow(const PlacementRequest& r) {
    WindowPlacement out;
    out.fullscreen = r.fullscreen.value_or(r.kept && r.kept->fullscreen);
    // A kept window comes back where it was, on the display it mostly lay on, pushed back inside
    // that display where it stood over an edge (and shrunk, keeping its shape, if the display is
    // smaller now). One no display shows any more goes to the middle of the primary one.
    if (r.kept && !r.sizeGiven && r.kept->window.width > 0 && r.kept->window.height > 0) {
        const ScreenRect framed = Framed(r.kept->window, r.titleBar);
        const ScreenRect* best = nullptr;
        long long most = 0;
        for (const ScreenRect& area : r.usable)
            if (const long long o = Overlap(framed, area); o > most) best = &area, most = o;
        if (best) {
            const ScreenRect room{best->x, best->y + r.titleBar, best->width, best->height - r.titleBar};
            ScreenRect w = FitInto(r.kept->window.width, r.kept->window.height, room);
            w.x = std::clamp(r.kept->window.x, room.x, room.x + room.width - w.width);
            w.y = std::clamp(r.kept->window.y, room.y, room.y + room.height - w.height);
            out.window = w;
            return out;
        }
    }
    const int width = r.sizeGiven || !r.kept || r.kept->window.width <= 0 ? r.width : r.kept->window.width;
    const int height =
        r.sizeGiven || !r.kept || r.kept->window.height <= 0 ? r.height : r.kept->window.height;
    if (r.usable.empty()) {
        out.window = {0, r.titleBar, width, height};
        return out;
    }
    const ScreenRect& primary = r.usable.front();
    // The room under the title bar; what does not fit it is shrunk, keeping the window's shape.
    const ScreenRect room{primary.x, primary.y + r.titleBar, primary.width, primary.height - r.titleBar};
    out.window = FitInto(width, height, room);
    return out;
}

}  // namespace engine::sdl
