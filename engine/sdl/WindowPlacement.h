// Where the desktop window goes: its rectangle and fullscreen switch as the profile keeps them,
// and the rule that places the first window of a run on the displays there are now (fitted to a
// display's usable area, never off it). Plain values, no SDL; any thread.
#pragma once
#include <optional>
#include <vector>

namespace engine::sdl {

// Screen points, origin at the top-left of the desktop. x, y is the window's drawable area; the
// window manager's title bar sits above it.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool Contains(const ScreenRect& r) const {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};

struct WindowPlacement {
    ScreenRect window;        // the windowed rectangle (kept while fullscreen, for coming back)
    bool fullscreen = false;  // desktop fullscreen
    bool operator==(const WindowPlacement&) const = default;
};

struct PlacementRequest {
    int width = 540, height = 960;        // the size the game asks for (default or --size)
    bool sizeGiven = false;               // --size: that size, not the one kept
    std::optional<bool> fullscreen;       // --fullscreen, or nothing: as kept
    std::optional<WindowPlacement> kept;  // where the player left it last time
    std::vector<ScreenRect> usable;       // each display's usable area, the primary first
    int titleBar = 32;                    // room kept above the window for its title bar
};

// The first window of a run: where it was kept, pushed back inside the display it mostly lies on
// (a display unplugged since puts it back on the primary one); otherwise the asked size, shrunk to
// fit the primary display's usable area with its title bar, keeping its shape, and centred there.
WindowPlacement PlaceWindow(const PlacementRequest& request);

// A size shrunk, keeping its shape, until it fits `room` (never grown).
ScreenRect FitInto(int width, int height, const ScreenRect& room);

}  // namespace engine::sdl
