// The desktop frontend: a window (or an off-screen software surface) that draws the engine's
// cameras and canvases every frame, hands every key, gamepad and pointer event to the input module
// (engine/input) with the time it happened, hands on files dropped on the window, and reports
// focus, minimise and close to the game. It places the first window on the display (see
// WindowPlacement.h), switches desktop fullscreen on F11 and Alt+Enter, tells the app where the
// window was left, and hides the cursor while it rests over a play. The app owns one; it attaches
// to the engine's Render stage while it lives. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdl/WindowPlacement.h"

namespace engine::sdl {

struct WindowOptions {
    int width = 540, height = 960;        // window points; portrait, like the phones the game was made for
    bool sizeGiven = false;               // the size was asked for (--size): not the one kept
    std::optional<bool> fullscreen;       // --fullscreen; nothing: as kept
    std::optional<WindowPlacement> kept;  // where the player left the window last time
    // Where the window is now, each time it settled after a move, a resize or a fullscreen
    // switch, and once more as it closes.
    std::function<void(const WindowPlacement&)> keep;
    std::string title = "Shooter";
    bool vsync = true;
    // Draw with SDL's own software renderer rather than the GPU's (tests on a virtual display,
    // whose GL is a CPU rasteriser that frees nothing at exit).
    bool softwareRenderer = false;
    bool sound = true;              // the SDL audio device in place of the null one
    float maxDeltaTime = 0.1f;      // a stall (window drag, debugger) is not replayed as one long frame
    std::optional<int> frames;      // stop after N frames
    std::optional<double> seconds;  // stop after S seconds of game time
    std::function<bool()> done;     // stop once this says so, looked at after every frame
};

// An RGBA picture of the frame, rows top to bottom.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA
    uint32_t At(int x, int y) const {
        return rgba[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

struct RenderStats {
    int64_t glyphLookups = 0, glyphHits = 0;
    int drawCalls = 0;     // of the last frame
    int graphics = 0;      // canvas graphics drawn in the last frame
    int worldObjects = 0;  // world renderers drawn in the last frame
};

class Frontend {
public:
    // A visible, resizable, high-DPI aware window; null and `error` set without a display.
    static std::unique_ptr<Frontend> OpenWindow(const WindowOptions& options, std::string* error);
    // A software surface of `width` x `height` pixels: no display or video driver needed.
    static std::unique_ptr<Frontend> OpenOffscreen(int width, int height, std::string* error);
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Drawing every frame in the Render stage; off, the frame is only drawn by DrawNow.
    void SetDrawEveryFrame(bool on);
    // Handles every queued SDL event (pointer, wheel, keys, typed text, window); false once the
    // player asked to quit (closed the window, or the game asked through Engine::RequestQuit).
    bool PumpEvents();
    // True once escape, the mouse's back button, the pad's B (or the phone's back key) was
    // pressed since the last call.
    bool TakeBackPressed();
    // Desktop fullscreen on or off (what F11 and Alt+Enter switch).
    void SetFullscreen(bool on);
    bool fullscreen() const;
    // The window's rectangle (as it would be kept) and fullscreen switch now.
    WindowPlacement placement() const;
    // Reports the placement now if it changed since it was last reported.
    void KeepPlacement();
    // Whether the cursor is shown over the window.
    bool cursorShown() const;
    // Draws the current state of the scenes now (and shows it when there is a window).
    void DrawNow();
    Pixels Capture() const;
    bool SavePng(const std::filesystem::path& file, std::string* error) const;
    RenderStats stats() const;
    int pixelWidth() const;
    int pixelHeight() const;

    struct Impl;

private:
    explicit Frontend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// What escape or the mouse's back button (or the phone's back key) does: the handler returns true
// when the game used it (closed a screen, asked before quitting); without a handler, or when it
// returns false, the game quits.
void SetBackHandler(std::function<bool()> handler);

// What the pad's Start does (pause a play, or start one); without a handler, nothing.
void SetPauseHandler(std::function<void()> handler);

// What a file dropped on the window does: the handler gets its path (UTF-8), one call per file.
void SetDropHandler(std::function<void(const std::string&)> handler);

// Called once the window (or surface) is open and the screen has its size, so the first scene
// lays out for the real screen; false stops the run.
using BootFn = std::function<bool()>;

// The window loop: opens the window, boots, then steps the engine from real time until the window
// closes (or the limits in `options` are reached). Returns the process exit code, 1 when the boot
// failed, or -1 when no window could be opened (nothing was booted then).
int RunWindow(const WindowOptions& options, const BootFn& boot = {});

// Opens a software surface, boots, steps the game at fixed `step` frames for `seconds`, draws that
// frame and writes it to `file` as PNG. False and `error` set on failure.
bool Screenshot(const std::filesystem::path& file, double seconds, std::string* error,
                const BootFn& boot = {}, int width = 540, int height = 960, float step = 1.f / 60.f);

}  // namespace engine::sdl
