#include "engine/sdl/Frontend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine::sdl {
namespace {

std::function<bool()>& BackHandler() {
    static std::function<bool()> handler;
    return handler;
}

}  // namespace

void SetBackHandler(std::function<bool()> handler) {
    BackHandler() = std::move(handler);
}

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

    ~Impl() {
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
        ScreenChanged();
    }

    // What a software renderer draws into; unknown for a GPU, which scales and tints for nothing
    // (the scene renderer then leaves sprites to it).
    Uint32 SoftwareTargetFormat() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
            return SDL_PIXELFORMAT_UNKNOWN;
        return surface ? surface->format->format : SDL_GetWindowPixelFormat(window);
    }

    void Draw() {
        scene->Draw();
        if (window) SDL_RenderPresent(renderer);
    }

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
        Screen::SetResolution(PixelWidth(), PixelHeight());
        Screen::SetSafeArea({});
        if (window) {
            float ddpi = 0;
            if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 &&
                ddpi > 0)
                Screen::SetDpi(ddpi);
        }
        for (Canvas* c : Canvas::SortedRootCanvases()) c->FitToScreen();
    }

    // Window points (origin top-left) to screen pixels (origin lower-left).
    Vec2 FromWindow(int x, int y) const {
        float sx = 1, sy = 1;
        if (window) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            if (ww > 0 && wh > 0) sx = float(PixelWidth()) / ww, sy = float(PixelHeight()) / wh;
        }
        return {(static_cast<float>(x) + 0.5f) * sx,
                static_cast<float>(PixelHeight()) - (static_cast<float>(y) + 0.5f) * sy};
    }
    Vec2 FromTouch(float nx, float ny) const {
        return {nx * static_cast<float>(PixelWidth()), (1 - ny) * static_cast<float>(PixelHeight())};
    }

    // How long ago SDL stamped an event (milliseconds on its own tick clock).
    static float AgeOf(Uint32 timestamp) {
        const Uint32 now = SDL_GetTicks();
        return now > timestamp ? static_cast<float>(now - timestamp) / 1000.f : 0.f;
    }

    void Back() {
        backPressed = true;
        auto& handler = BackHandler();
        if (!handler || !handler()) quit = true;
    }

    void Handle(const SDL_Event& e) {
        EventSystem& input = EventSystem::current();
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
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    Back();
                else if (!e.key.repeat && e.key.keysym.sym == SDLK_SPACE)
                    input.KeyDown(Key::Space, AgeOf(e.key.timestamp));
                else if (e.key.keysym.sym == SDLK_BACKSPACE)
                    input.PressEditKey(EditKey::Backspace);
                else if (!e.key.repeat &&
                         (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                    input.PressEditKey(EditKey::Enter);
                break;
            case SDL_TEXTINPUT:
                input.TypeText(e.text.text);
                break;
            // Notches as the system reports them (a "natural scrolling" setting already turned
            // them round), fractions included for touchpads, at the pointer.
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID)
                    input.Scroll(FromWindow(e.wheel.mouseX, e.wheel.mouseY),
                                 {e.wheel.preciseX, e.wheel.preciseY});
                break;
            // Touch screens also send mouse events as a courtesy; the finger events speak for them.
            case SDL_MOUSEBUTTONDOWN:
                // The mouse's back button is the back key.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_X1) Back();
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown = true;
                    input.PointerDown(0, FromWindow(e.button.x, e.button.y), AgeOf(e.button.timestamp));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown)
                    input.PointerMove(0, FromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                    mouseDown = false;
                    input.PointerUp(0, FromWindow(e.button.x, e.button.y));
                }
                break;
            case SDL_FINGERDOWN: {
                const int id = nextFinger++;
                fingers[e.tfinger.fingerId] = id;
                input.PointerDown(id, FromTouch(e.tfinger.x, e.tfinger.y), AgeOf(e.tfinger.timestamp));
                break;
            }
            case SDL_FINGERMOTION:
                if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end())
                    input.PointerMove(it->second, FromTouch(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end()) {
                    input.PointerUp(it->second, FromTouch(e.tfinger.x, e.tfinger.y));
                    fingers.erase(it);
                }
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
            case SDL_WINDOWEVENT_FOCUS_LOST:
                engine.SetApplicationFocus(false);
                // A press that lost its window never sees its release; end it where it was.
                if (mouseDown) {
                    mouseDown = false;
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    EventSystem::current().PointerUp(0, FromWindow(x, y));
                }
                break;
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
            case SDL_WINDOWEVENT_CLOSE:
                quit = true;
                break;
            default:
                break;
        }
    }
};

Frontend::Frontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Frontend::~Frontend() = default;

std::unique_ptr<Frontend> Frontend::OpenWindow(const WindowOptions& o, std::string* error) {
    auto impl = std::make_unique<Impl>();
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    impl->subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                    o.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    impl->renderer = SDL_CreateRenderer(impl->window, -1, flags);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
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
    return !impl_->quit && !Engine::Instance().quitRequested();
}

bool Frontend::TakeBackPressed() {
    return std::exchange(impl_->backPressed, false);
}

void Frontend::DrawNow() {
    impl_->Draw();
}

Pixels Frontend::Capture() const {
    Pixels p;
    p.width = impl_->PixelWidth();
    p.height = impl_->PixelHeight();
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, p.rgba.data(),
                             p.width * 4) != 0) {
        Log::Error(std::string("renderer: cannot read the frame back: ") + SDL_GetError());
        p.rgba.assign(p.rgba.size(), 0);
    }
    return p;
}

bool Frontend::SavePng(const std::filesystem::path& file, std::string* error) const {
    Pixels p = Capture();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.rgba.data(), p.width, p.height, 32, p.width * 4,
                                                        SDL_PIXELFORMAT_RGBA8888);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    if (!ok && error) *error = std::string("cannot write ") + file.string() + ": " + IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

RenderStats Frontend::stats() const {
    RenderStats s;
    if (!impl_->scene) return s;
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
    frontend->SetDrawEveryFrame(false);
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds / step - 1e-6)));
    for (int i = 0; i < frames; ++i) {
        frontend->PumpEvents();
        Engine::Instance().Step(step);
    }
    frontend->DrawNow();
    return frontend->SavePng(file, error);
}

}  // namespace engine::sdl
