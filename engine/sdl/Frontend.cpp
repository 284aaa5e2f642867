#include "engine/sdl/Frontend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlInputMap.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine::sdl {
namespace {

std::function<bool()>& BackHandler() {
    static std::function<bool()> handler;
    return handler;
}
std::function<void()>& PauseHandler() {
    static std::function<void()> handler;
    return handler;
}

// A placement is reported once the window has kept still this long (a drag sends many moves).
constexpr double kSettleSeconds = 0.5;
// The cursor hides after resting this long over a play.
constexpr double kCursorRestSeconds = 1.0;

using input::PadButton;
using input::Sample;

// SDL stamps events in milliseconds on its own tick clock; the input module counts in seconds.
double Seconds(Uint32 ticks) {
    return static_cast<double>(ticks) / 1000.0;
}

}  // namespace

// Replaces the earlier handler; passing an empty function restores the default, where back quits.
void SetBackHandler(std::function<bool()> handler) {
    BackHandler() = std::move(handler);
}

void SetPauseHandler(std::function<void()> handler) {
    PauseHandler() = std::move(handler);
}

// Empty until set, and tested before the call, so a dropped file is ignored when nobody listens.
std::function<void(const std::string&)>& DropHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void SetDropHandler(std::function<void(const std::string&)> handler) {
    DropHandler() = std::move(handler);
}

struct Frontend::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the off-screen target
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
    Uint32 subsystems = 0;
    int hook = 0;
    bool drawEveryFrame = true;
    bool mouseDown = false;
    bool minimised = false;
    bool backPressed = false;
    bool quit = false;
    std::map<SDL_FingerID, int> fingers;  // SDL's finger ids to the EventSystem's small pointer ids
    int nextFinger = 1;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    // The window as the profile keeps it: its windowed rectangle even while fullscreen.
    WindowPlacement placement;
    std::optional<WindowPlacement> reported;
    std::function<void(const WindowPlacement&)> keep;
    double movedAt = -1;      // steady seconds of the last move or resize not yet reported
    bool placedOnce = false;  // the title bar has been checked against the display
    double lastMotion = 0;
    bool cursorShown = true;

    ~Impl() {
        input::Input::current().SetRumbler(nullptr);
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
        if (!cursorShown) SDL_ShowCursor(SDL_ENABLE);
        if (hook) Engine::Instance().RemoveHook(hook);
        Text::SetMeasurer(nullptr);
        scene.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (subsystems) SDL_QuitSubSystem(subsystems);
    }

    void Attach() {
        scene = std::make_unique<SceneRenderer>(renderer, SoftwareTargetFormat());
        SceneRenderer* r = scene.get();
        Text::SetMeasurer([r](const Text& t, const std::string& plain, int size) {
            return r->MeasureText(t, plain, size);
        });
        hook = Engine::Instance().AddHook(FrameStage::Render, "sdl.render", [this] {
            if (drawEveryFrame && !minimised) Draw();
        });
        // Both motors, the heavy one at half: a short knock rather than a buzz.
        input::Input::current().SetRumbler([this](int ms) {
            bool any = false;
            for (auto& [id, pad] : pads)
                any = SDL_GameControllerRumble(pad, ms > 0 ? 0x8000 : 0, ms > 0 ? 0xFFFF : 0,
                                               static_cast<Uint32>(std::max(0, ms))) == 0 ||
                      any;
            return any;
        });
        ScreenChanged();
    }

    // What a software renderer draws into; unknown for a GPU, which scales and tints for nothing
    // (the scene renderer then leaves sprites to it).
    Uint32 SoftwareTargetFormat() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
            return SDL_PIXELFORMAT_UNKNOWN;
        // Off-screen drawing uses the surface's own format; a window that fell back to software
        // rendering uses the window's.
        return surface ? surface->format->format : SDL_GetWindowPixelFormat(window);
    }

    void Draw() {
        scene->Draw();
        // Off-screen there is nothing to present; the picture simply stays in the surface, where
        // Capture reads it.
        if (window) SDL_RenderPresent(renderer);
    }

    // Asks the renderer rather than the window, so the answer is in real pixels on a high-DPI
    // display. It stays 0 if SDL cannot tell.
    int PixelWidth() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return w;
    }
    int PixelHeight() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return h;
    }

    // The game lays out in pixels of the drawable (a high-DPI window has more than its points).
    void ScreenChanged() {
        // The new size is stored before the canvases are refitted below, since they fit themselves
        // to the screen.
        Screen::SetResolution(PixelWidth(), PixelHeight());
        Screen::SetSafeArea({});
        if (window) {
            float ddpi = 0;
            // The DPI is left as it was when the display gives no usable value.
            if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 &&
                ddpi > 0)
                Screen::SetDpi(ddpi);
        }
        for (Canvas* c : Canvas::SortedRootCanvases()) c->FitToScreen();
    }

    // Window points (origin top-left) to screen pixels (origin lower-left).
    Vec2 FromWindow(int x, int y) const {
        // The scale stays 1 off-screen or when the window reports no size. The half added below
        // aims at the middle of a point: in a 540x960 window with 1080x1920 pixels, point (100,
        // 50) becomes (201, 1819).
        float sx = 1, sy = 1;
        if (window) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            if (ww > 0 && wh > 0) sx = float(PixelWidth()) / ww, sy = float(PixelHeight()) / wh;
        }
        return {(static_cast<float>(x) + 0.5f) * sx,
                static_cast<float>(PixelHeight()) - (static_cast<float>(y) + 0.5f) * sy};
    }
    // Touch positions arrive as fractions of the window from its top left, so no window size is
    // needed: (0.25, 0.25) on 1080x1920 gives (270, 1440).
    Vec2 FromTouch(float nx, float ny) const {
        return {nx * static_cast<float>(PixelWidth()), (1 - ny) * static_cast<float>(PixelHeight())};
    }

    // How long ago SDL stamped an event (milliseconds on its own tick clock).
    static float AgeOf(Uint32 timestamp) {
        // The comparison guards the unsigned subtraction: a stamp one tick ahead of now would
        // otherwise wrap to a huge age. A stamp of 4980 read at 5000 gives 0.02 seconds.
        const Uint32 now = SDL_GetTicks();
        return now > timestamp ? static_cast<float>(now - timestamp) / 1000.f : 0.f;
    }

    // The press is recorded before the handler runs, so TakeBackPressed reports it whether or not
    // the handler used it.
    void Back() {
        backPressed = true;
        auto& handler = BackHandler();
        if (!handler || !handler()) quit = true;
    }

    static void Push(Sample::Kind kind, Uint32 timestamp, int code, float value = 0, Vec2 position = {},
                     bool repeat = false) {
        input::Input::current().Push({kind, Seconds(timestamp), code, value, position, repeat},
                                     Seconds(SDL_GetTicks()));
    }

    void OnKey(const SDL_KeyboardEvent& k) {
        const bool down = k.type == SDL_KEYDOWN;
        const SDL_Keycode sym = k.keysym.sym;
        // Fullscreen is the window's own business: the game never sees these keys.
        if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT))) {
            if (down && !k.repeat) SetFullscreen(!placement.fullscreen);
            return;
        }
        if (const input::Key key = KeyOf(sym); key != input::Key::None)
            Push(down ? Sample::Kind::KeyDown : Sample::Kind::KeyUp, k.timestamp, static_cast<int>(key), 0,
                 {}, k.repeat != 0);
        if (!down) return;
        EventSystem& events = EventSystem::current();
        if (!k.repeat && (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK))
            Back();
        else if (!k.repeat && sym == SDLK_SPACE)
            events.KeyDown(engine::Key::Space, AgeOf(k.timestamp));
        else if (sym == SDLK_BACKSPACE)
            events.PressEditKey(EditKey::Backspace);
        else if (!k.repeat && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))
            events.PressEditKey(EditKey::Enter);
    }

    void PadButtonEvent(const SDL_ControllerButtonEvent& b) {
        const auto button = ButtonOf(b.button);
        if (!button) return;
        const bool down = b.type == SDL_CONTROLLERBUTTONDOWN;
        Push(down ? Sample::Kind::PadDown : Sample::Kind::PadUp, b.timestamp, static_cast<int>(*button));
        if (!down) return;
        if (*button == PadButton::B) Back();
        if (*button == PadButton::Start)
            if (auto& handler = PauseHandler()) handler();
    }

    void PadAdded(int deviceIndex) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) {
            Log::Warning(std::string("gamepad: cannot open: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads.count(id)) {
            SDL_GameControllerClose(pad);
            return;
        }
        pads[id] = pad;
        input::Input::current().PadAttached(true);
        const char* name = SDL_GameControllerName(pad);
        Log::Info(std::string("gamepad: ") + (name ? name : "unnamed") + " attached");
    }

    void PadRemoved(SDL_JoystickID id) {
        auto it = pads.find(id);
        if (it == pads.end()) return;
        SDL_GameControllerClose(it->second);
        pads.erase(it);
        auto& in = input::Input::current();
        in.PadAttached(false);
        // A pad pulled out with the stick over steers no more.
        in.ReleaseAll(Seconds(SDL_GetTicks()));
        Log::Info("gamepad: detached");
    }

    void Moved() { lastMotion = Clock::SteadySeconds(); }

    void SetFullscreen(bool on) {
        if (!window) return;
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::Warning(std::string("window: cannot switch fullscreen: ") + SDL_GetError());
            return;
        }
        placement.fullscreen = on;
        ScreenChanged();
        Report();
    }

    // The windowed rectangle follows the window while it is not fullscreen (nor maximised: the
    // size to come back to is the one the player gave it).
    void TrackWindow() {
        if (!window) return;
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED)) return;
        ScreenRect r;
        SDL_GetWindowPosition(window, &r.x, &r.y);
        SDL_GetWindowSize(window, &r.width, &r.height);
        if (r == placement.window) return;
        placement.window = r;
        movedAt = Clock::SteadySeconds();
    }

    void Report() {
        movedAt = -1;
        if (!keep || (reported && *reported == placement)) return;
        reported = placement;
        keep(placement);
    }

    // Once the window manager framed the window, its title bar must be on the display: the
    // first placement only guessed the bar's height.
    void CheckTitleBar() {
        if (placedOnce || !window || placement.fullscreen) return;
        int top = 0;
        if (SDL_GetWindowBordersSize(window, &top, nullptr, nullptr, nullptr) != 0 || top <= 0) return;
        placedOnce = true;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) != 0) return;
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        if (y - top >= usable.y && y + h <= usable.y + usable.h) return;
        // As little as it takes: shrunk only if it cannot fit, and moved just back inside.
        const ScreenRect room{usable.x, usable.y + top, usable.w, usable.h - top};
        const ScreenRect fit = FitInto(w, h, room);
        if (fit.width != w || fit.height != h) SDL_SetWindowSize(window, fit.width, fit.height);
        SDL_SetWindowPosition(window, std::clamp(x, room.x, room.x + room.width - fit.width),
                              std::clamp(y, room.y, room.y + room.height - fit.height));
    }

    // After every pump: a settled move is reported, and the cursor hides while it rests over a
    // play and shows again on any motion or when the play stops asking.
    void AfterPump() {
        if (!window) return;
        CheckTitleBar();
        TrackWindow();
        const double now = Clock::SteadySeconds();
        if (movedAt >= 0 && now - movedAt >= kSettleSeconds) Report();
        const bool show =
            !input::Input::current().cursorHiddenWhenIdle() || now - lastMotion < kCursorRestSeconds;
        if (show != cursorShown) {
            SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
            cursorShown = show;
        }
    }

    void Handle(const SDL_Event& e) {
        EventSystem& events = EventSystem::current();
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_DROPFILE:
                // SDL hands the path over for us to free, whether anyone takes it or not.
                if (e.drop.file) {
                    if (auto& handler = DropHandler()) handler(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                OnKey(e.key);
                break;
            case SDL_TEXTINPUT:
                events.TypeText(e.text.text);
                break;
            // Notches as the system reports them (a "natural scrolling" setting already turned
            // them round), fractions included for touchpads, at the pointer.
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                    Moved();
                    events.Scroll(FromWindow(e.wheel.mouseX, e.wheel.mouseY),
                                  {e.wheel.preciseX, e.wheel.preciseY});
                }
                break;
            // Touch screens also send mouse events as a courtesy; the finger events speak for them.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                Moved();
                // The mouse's back button is the back key.
                if (e.button.button == SDL_BUTTON_X1) Back();
                if (e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown = true;
                    Push(Sample::Kind::PointerDown, e.button.timestamp, 0, 0,
                         FromWindow(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Moved();
                if (mouseDown)
                    Push(Sample::Kind::PointerMove, e.motion.timestamp, 0, 0,
                         FromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                    mouseDown = false;
                    Push(Sample::Kind::PointerUp, e.button.timestamp, 0, 0,
                         FromWindow(e.button.x, e.button.y));
                }
                break;
            case SDL_FINGERDOWN: {
                const int id = nextFinger++;
                fingers[e.tfinger.fingerId] = id;
                Push(Sample::Kind::PointerDown, e.tfinger.timestamp, id, 0,
                     FromTouch(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERMOTION:
                if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end())
                    Push(Sample::Kind::PointerMove, e.tfinger.timestamp, it->second, 0,
                         FromTouch(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end()) {
                    Push(Sample::Kind::PointerUp, e.tfinger.timestamp, it->second, 0,
                         FromTouch(e.tfinger.x, e.tfinger.y));
                    fingers.erase(it);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                PadAdded(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                PadRemoved(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                PadButtonEvent(e.cbutton);
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (const auto axis = AxisOf(e.caxis.axis))
                    Push(Sample::Kind::PadMove, e.caxis.timestamp, static_cast<int>(*axis),
                         std::max(-1.f, static_cast<float>(e.caxis.value) / 32767.f));
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                Engine::Instance().SetApplicationPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                Engine::Instance().SetApplicationPaused(false);
                break;
            case SDL_WINDOWEVENT:
                HandleWindow(e.window);
                break;
            default:
                break;
        }
    }

    void HandleWindow(const SDL_WindowEvent& w) {
        Engine& engine = Engine::Instance();
        switch (w.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                engine.SetApplicationFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST: {
                // A press, a key or a stick held when the window lost them never sees its
                // release; they end here, before the game hears of the focus.
                if (mouseDown) {
                    mouseDown = false;
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    Push(Sample::Kind::PointerUp, SDL_GetTicks(), 0, 0, FromWindow(x, y));
                }
                input::Input::current().ReleaseAll(Seconds(SDL_GetTicks()));
                engine.SetApplicationFocus(false);
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!minimised) {
                    minimised = true;
                    engine.SetApplicationPaused(true);
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
                if (minimised) {
                    minimised = false;
                    engine.SetApplicationPaused(false);
                }
                ScreenChanged();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                ScreenChanged();
                break;
            case SDL_WINDOWEVENT_ENTER:
                Moved();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                quit = true;
                break;
            default:
                break;
        }
    }
};

Frontend::Frontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because Impl is incomplete in the header, and unique_ptr needs the full type to
// delete it.
Frontend::~Frontend() = default;

std::unique_ptr<Frontend> Frontend::OpenWindow(const WindowOptions& o, std::string* error) {
    auto impl = std::make_unique<Impl>();
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    impl->subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    // Gamepads are welcome, not needed: without the subsystem the keys and the mouse still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        impl->subsystems |= SDL_INIT_GAMECONTROLLER;
    else
        Log::Warning(std::string("gamepad: none can be used: ") + SDL_GetError());

    PlacementRequest request;
    request.width = o.width;
    request.height = o.height;
    request.sizeGiven = o.sizeGiven;
    request.fullscreen = o.fullscreen;
    request.kept = o.kept;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0) request.usable.push_back({r.x, r.y, r.w, r.h});
    }
    impl->placement = PlaceWindow(request);
    const ScreenRect& w = impl->placement.window;
    // The window surface is only used by SDL's software renderer (asked for, named by
    // SDL_RENDER_DRIVER, or the fallback when no other can be made). SDL would put that surface
    // on the GPU through OpenGL, which without a GPU is another software rasteriser on a thread of
    // its own, copying every frame once more: the surface goes to the display as it is. The
    // environment's SDL_FRAMEBUFFER_ACCELERATION still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (impl->placement.fullscreen) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(o.title.c_str(), w.x, w.y, w.width, w.height, windowFlags);
    if (!impl->window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, 240, 240);
    impl->keep = o.keep;
    // What it came up as counts as reported: only a change is worth a write.
    impl->reported = impl->placement;
    Uint32 flags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!o.softwareRenderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, flags);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    impl->lastMotion = Clock::SteadySeconds();
    impl->Attach();
    return std::unique_ptr<Frontend>(new Frontend(std::move(impl)));
}

std::unique_ptr<Frontend> Frontend::OpenOffscreen(int width, int height, std::string* error) {
    auto impl = std::make_unique<Impl>();
    // Only the event queue: tests push their input through it, and no video driver is needed.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL events: ") + SDL_GetError();
        return nullptr;
    }
    impl->subsystems = SDL_INIT_EVENTS;
    // Pads need no display either; tests attach virtual ones.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl->subsystems |= SDL_INIT_GAMECONTROLLER;
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                   SDL_PIXELFORMAT_RGBA8888);
    impl->renderer = impl->surface ? SDL_CreateSoftwareRenderer(impl->surface) : nullptr;
    if (!impl->renderer) {
        if (error) *error = std::string("software renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    impl->Attach();
    return std::unique_ptr<Frontend>(new Frontend(std::move(impl)));
}

void Frontend::SetDrawEveryFrame(bool on) {
    impl_->drawEveryFrame = on;
}

bool Frontend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->Handle(e);
    input::Input::current().SetNow(Seconds(SDL_GetTicks()));
    impl_->AfterPump();
    return !impl_->quit && !Engine::Instance().quitRequested();
}

void Frontend::SetFullscreen(bool on) {
    impl_->SetFullscreen(on);
}

bool Frontend::fullscreen() const {
    return impl_->placement.fullscreen;
}

WindowPlacement Frontend::placement() const {
    impl_->TrackWindow();
    return impl_->placement;
}

void Frontend::KeepPlacement() {
    impl_->TrackWindow();
    impl_->Report();
}

bool Frontend::cursorShown() const {
    return impl_->cursorShown;
}

bool Frontend::TakeBackPressed() {
    // Reads and clears in one step, so several presses between two calls count as one.
    return std::exchange(impl_->backPressed, false);
}

// Draws even when drawing every frame is off or the window is minimised; those flags only hold
// back the hook.
void Frontend::DrawNow() {
    impl_->Draw();
}

Pixels Frontend::Capture() const {
    Pixels p;
    p.width = impl_->PixelWidth();
    p.height = impl_->PixelHeight();
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // Each pixel is one 32-bit value, hence a row of width * 4 bytes, and this format puts red in
    // the top byte, as Pixels expects.
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, p.rgba.data(),
                             p.width * 4) != 0) {
        Log::Error(std::string("renderer: cannot read the frame back: ") + SDL_GetError());
        // On failure the picture keeps its size and becomes fully transparent black.
        p.rgba.assign(p.rgba.size(), 0);
    }
    return p;
}

bool Frontend::SavePng(const std::filesystem::path& file, std::string* error) const {
    Pixels p = Capture();
    // The surface borrows the pixel buffer instead of copying it, so p must outlive s.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.rgba.data(), p.width, p.height, 32, p.width * 4,
                                                        SDL_PIXELFORMAT_RGBA8888);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    std::error_code ec;
    // A bare file name has no parent to create. A failure to create the directory is not reported
    // here; it shows when the PNG cannot be written.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    if (!ok && error) *error = std::string("cannot write ") + file.string() + ": " + IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

RenderStats Frontend::stats() const {
    RenderStats s;
    if (!impl_->scene) return s;
    // The glyph counts are running totals since the fonts were created, unlike the drawing counts,
    // which describe the last frame.
    s.glyphLookups = impl_->scene->fonts().lookups();
    s.glyphHits = impl_->scene->fonts().hits();
    s.drawCalls = impl_->scene->drawCalls();
    s.graphics = impl_->scene->graphicsDrawn();
    s.worldObjects = impl_->scene->worldDrawn();
    return s;
}

int Frontend::pixelWidth() const {
    return impl_->PixelWidth();
}
int Frontend::pixelHeight() const {
    return impl_->PixelHeight();
}

int RunWindow(const WindowOptions& o, const BootFn& boot) {
    std::string error;
    auto frontend = Frontend::OpenWindow(o, &error);
    if (!frontend) {
        Log::Warning("window: " + error);
        return -1;
    }
    if (boot && !boot()) return 1;
    const bool sound = o.sound && SdlAudioDevice::Install();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    int frames = 0;
    while (frontend->PumpEvents()) {
        if (o.frames && frames >= *o.frames) break;
        if (o.seconds && Time::time() >= *o.seconds) break;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / freq;
        last = now;
        Engine::Instance().Step(std::min(static_cast<float>(dt), o.maxDeltaTime));
        ++frames;
        if (o.done && o.done()) break;
        // A frame far inside its budget was not held by vsync (none, or minimised and not
        // presented): the loop keeps to the game's frame rate rather than spinning a core.
        const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 60;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        const double budget = 1.0 / fps;
        if (spent < budget * 0.5) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
    }
    frontend->KeepPlacement();
    if (sound) AudioSystem::Instance().SetDevice(nullptr);
    return 0;
}

bool Screenshot(const std::filesystem::path& file, double seconds, std::string* error, const BootFn& boot,
                int width, int height, float step) {
    auto frontend = Frontend::OpenOffscreen(width, height, error);
    if (!frontend) return false;
    if (boot && !boot()) {
        if (error) *error = "the game did not boot";
        return false;
    }
    // The steps below then skip drawing, and only the final state is rendered.
    frontend->SetDrawEveryFrame(false);
    // The small subtraction stops rounding from adding a frame: a quotient of 60.0000004 still
    // gives 60, not 61. Zero seconds still runs one step, so the game has been updated before it
    // is drawn.
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds / step - 1e-6)));
    for (int i = 0; i < frames; ++i) {
        // Queued input still reaches the game, but the result is ignored, so a request to quit
        // does not shorten the run.
        frontend->PumpEvents();
        Engine::Instance().Step(step);
    }
    // Must come before SavePng, which reads back what was last drawn.
    frontend->DrawNow();
    return frontend->SavePng(file, error);
}

}  // namespace engine::sdl
