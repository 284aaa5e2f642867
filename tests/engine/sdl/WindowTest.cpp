// The window path on SDL's dummy video driver (a real window to SDL, shown nowhere): the
// screen takes the window's size, a resize reaches the canvases, the loop steps the engine from
// real time until its limit, F11 and Alt+Enter switch fullscreen, the window's place is reported
// once it settles, and the cursor hides while it rests over a play. The placement rule itself is
// a table of displays and kept windows.
#include <SDL.h>

#include <cstdlib>

#include "engine/core/Clock.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/sdl/Frontend.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;

namespace {

class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EngineTest::SetUp();
    }
};

}  // namespace

TEST_F(WindowTest, TheScreenFollowsTheWindowAndItsResizes) {
    engine::sdl::WindowOptions o;
    std::string error;
    auto window = engine::sdl::Frontend::OpenWindow(o, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(engine::Screen::width(), window->pixelWidth());
    EXPECT_EQ(engine::Screen::height(), window->pixelHeight());
    EXPECT_EQ(window->pixelWidth() * 960, window->pixelHeight() * 540) << "portrait 540 x 960 by default";

    auto* canvas = MakeCanvas("Canvas", 0);
    auto* rt = canvas->GetComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(rt->size().x, 1080);
    EXPECT_FLOAT_EQ(rt->size().y, 1920);

    SDL_Window* sdlWindow = SDL_GetWindowFromID(1);
    ASSERT_TRUE(sdlWindow);
    SDL_SetWindowSize(sdlWindow, 800, 960);
    // The driver reports the resize as a window event, which the pump hands on.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 800;
    e.window.data2 = 960;
    SDL_PushEvent(&e);
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_EQ(engine::Screen::width(), window->pixelWidth());
    EXPECT_GT(engine::Screen::width(), engine::Screen::height() * 540 / 960);
    // The window layout rule: still the 1080-unit column, now the whole 1920 tall with the spare
    // width beside it.
    EXPECT_FLOAT_EQ(rt->size().x, 1080);
    EXPECT_NEAR(rt->size().y, 1920, 0.5f);
}

TEST_F(WindowTest, TheLoopStepsTheEngineUntilItsLimit) {
    struct Case {
        std::optional<int> frames;
        std::optional<double> seconds;
        std::optional<int> doneAfter;  // frames until the run's own flow says it is done
    };
    for (const Case& c : {Case{12, std::nullopt, std::nullopt}, Case{std::nullopt, 0.3, std::nullopt},
                          Case{100, std::nullopt, 7}}) {
        const int before = engine::Time::frameCount();
        const float timeBefore = engine::Time::time();
        engine::sdl::WindowOptions o;
        o.frames = c.frames;
        o.seconds = c.seconds ? std::optional<double>(timeBefore + *c.seconds) : std::nullopt;
        if (c.doneAfter) {
            o.done = [&] { return engine::Time::frameCount() - before >= *c.doneAfter; };
        }
        o.vsync = false;
        o.sound = false;
        EXPECT_EQ(engine::sdl::RunWindow(o), 0);
        if (c.frames) {
            EXPECT_EQ(engine::Time::frameCount() - before, c.doneAfter ? *c.doneAfter : *c.frames);
        }
        if (c.seconds) {
            EXPECT_GE(engine::Time::time() - timeBefore, *c.seconds - 1e-4);
        }
        // Real time is capped per frame, so no frame is longer than the cap.
        EXPECT_LE(engine::Time::unscaledDeltaTime(), o.maxDeltaTime + 1e-6f);
    }
}

TEST_F(WindowTest, BootRunsOnceTheScreenHasItsSizeAndAFailedBootStopsTheRun) {
    int bootedAtWidth = 0;
    engine::sdl::WindowOptions o;
    o.frames = 2;
    o.sound = false;
    EXPECT_EQ(engine::sdl::RunWindow(o,
                                     [&] {
                                         bootedAtWidth = engine::Screen::width();
                                         return true;
                                     }),
              0);
    EXPECT_GT(bootedAtWidth, 0);
    EXPECT_NE(bootedAtWidth, 1080) << "the boot saw the window, not the headless default";
    const int before = engine::Time::frameCount();
    EXPECT_EQ(engine::sdl::RunWindow(o, [] { return false; }), 1);
    EXPECT_EQ(engine::Time::frameCount(), before) << "nothing ran after a failed boot";
}

namespace {

void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

}  // namespace

// F11 and Alt+Enter switch desktop fullscreen and are the window's: the game hears no Enter. Each
// switch is reported at once, the windowed rectangle kept for coming back.
TEST_F(WindowTest, F11AndAltEnterSwitchFullscreenAndReportIt) {
    engine::sdl::WindowOptions o;
    std::vector<engine::sdl::WindowPlacement> kept;
    o.keep = [&](const engine::sdl::WindowPlacement& p) { kept.push_back(p); };
    std::string error;
    auto window = engine::sdl::Frontend::OpenWindow(o, &error);
    ASSERT_TRUE(window) << error;
    const engine::sdl::ScreenRect windowed = window->placement().window;
    int enters = 0;
    const int id = engine::input::Input::current().AddListener([&](const engine::input::Sample& s, double) {
        enters += s.code == static_cast<int>(engine::input::Key::Enter);
    });
    PushKey(SDLK_F11);
    window->PumpEvents();
    EXPECT_TRUE(window->fullscreen());
    EXPECT_TRUE(SDL_GetWindowFlags(SDL_GetWindowFromID(1)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].fullscreen);
    EXPECT_EQ(kept[0].window, windowed) << "the size to come back to";
    PushKey(SDLK_RETURN, KMOD_LALT);
    window->PumpEvents();
    EXPECT_FALSE(window->fullscreen());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[1].fullscreen);
    EXPECT_EQ(enters, 0);
    engine::input::Input::current().RemoveListener(id);
}

// A moved or resized window is reported once it has kept still half a second (a drag sends
// moves all along), and only when it really changed.
TEST_F(WindowTest, AMovedWindowIsReportedOnceItSettles) {
    engine::Clock::Set(engine::DateTime::FromParts(2024, 5, 1, 12));
    engine::sdl::WindowOptions o;
    std::vector<engine::sdl::WindowPlacement> kept;
    o.keep = [&](const engine::sdl::WindowPlacement& p) { kept.push_back(p); };
    std::string error;
    auto window = engine::sdl::Frontend::OpenWindow(o, &error);
    ASSERT_TRUE(window) << error;
    SDL_Window* w = SDL_GetWindowFromID(1);
    window->PumpEvents();
    EXPECT_TRUE(kept.empty()) << "as it came up is no news";
    SDL_SetWindowPosition(w, 40, 50);
    window->PumpEvents();
    engine::Clock::Advance(0.3);
    SDL_SetWindowSize(w, 600, 800);
    window->PumpEvents();
    engine::Clock::Advance(0.3);
    window->PumpEvents();
    EXPECT_TRUE(kept.empty()) << "still moving";
    engine::Clock::Advance(0.3);
    window->PumpEvents();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].window, (engine::sdl::ScreenRect{40, 50, 600, 800}));
    engine::Clock::Advance(2);
    window->PumpEvents();
    window->KeepPlacement();
    EXPECT_EQ(kept.size(), 1u) << "nothing changed since";
}

// While the game asks (a play runs) the cursor hides once the mouse has rested a second, and
// shows again at the first motion, or as soon as the game stops asking (a pause).
TEST_F(WindowTest, TheCursorHidesWhileItRestsOverAPlay) {
    engine::Clock::Set(engine::DateTime::FromParts(2024, 5, 1, 12));
    engine::sdl::WindowOptions o;
    std::string error;
    auto window = engine::sdl::Frontend::OpenWindow(o, &error);
    ASSERT_TRUE(window) << error;
    auto& in = engine::input::Input::current();
    window->PumpEvents();
    engine::Clock::Advance(2);
    window->PumpEvents();
    EXPECT_TRUE(window->cursorShown()) << "menus keep it";
    in.SetCursorHiddenWhenIdle(true);
    window->PumpEvents();
    EXPECT_FALSE(window->cursorShown()) << "it had rested two seconds already";
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 10;
    SDL_PushEvent(&e);
    window->PumpEvents();
    EXPECT_TRUE(window->cursorShown()) << "back at the first motion";
    engine::Clock::Advance(0.5);
    window->PumpEvents();
    EXPECT_TRUE(window->cursorShown());
    engine::Clock::Advance(0.6);
    window->PumpEvents();
    EXPECT_FALSE(window->cursorShown());
    in.SetCursorHiddenWhenIdle(false);
    window->PumpEvents();
    EXPECT_TRUE(window->cursorShown()) << "paused: back at once";
}

// The first window of a run on the displays there are: the asked size fitted to the primary
// display's usable area under its title bar and centred; a kept window back where it was, pushed
// inside the display it mostly lies on; the flag or the profile for fullscreen.
TEST(WindowPlacementTest, TheFirstWindowFitsTheDisplayAndAKeptOneComesBackOnIt) {
    using engine::sdl::PlacementRequest;
    using engine::sdl::ScreenRect;
    using engine::sdl::WindowPlacement;
    const ScreenRect laptop{0, 0, 1366, 768}, wide{0, 0, 1920, 1050}, second{1920, 0, 1280, 1024};
    struct Case {
        const char* what;
        PlacementRequest request;
        WindowPlacement want;
    };
    auto request = [](std::vector<ScreenRect> usable, std::optional<WindowPlacement> kept = {},
                      std::pair<int, int> size = {540, 960}, bool sizeGiven = false,
                      std::optional<bool> fullscreen = {}) {
        PlacementRequest r;
        r.width = size.first;
        r.height = size.second;
        r.sizeGiven = sizeGiven;
        r.kept = kept;
        r.usable = std::move(usable);
        r.fullscreen = fullscreen;
        return r;
    };
    const Case cases[] = {
        {"a laptop's display is too short: shrunk to its height under the title bar, centred",
         request({laptop}),
         {{476, 32, 414, 736}, false}},
        {"a tall enough display: as asked, centred under the title bar",
         request({wide}),
         {{690, 61, 540, 960}, false}},
        {"an asked size too big for the display shrinks the same way",
         request({laptop}, {}, {720, 1280}, true),
         {{476, 32, 414, 736}, false}},
        {"kept, and still on the display",
         request({laptop}, WindowPlacement{{100, 60, 400, 600}, false}),
         {{100, 60, 400, 600}, false}},
        {"kept hanging off the bottom: pushed back up",
         request({laptop}, WindowPlacement{{101, 82, 414, 736}, false}),
         {{101, 32, 414, 736}, false}},
        {"kept on the second display",
         request({wide, second}, WindowPlacement{{2000, 100, 540, 900}, false}),
         {{2000, 100, 540, 900}, false}},
        {"kept on a display unplugged since: the primary one, its size kept",
         request({wide}, WindowPlacement{{2000, 100, 540, 900}, false}),
         {{690, 91, 540, 900}, false}},
        {"kept bigger than the display is now: shrunk keeping its shape",
         request({laptop}, WindowPlacement{{0, 40, 1000, 1000}, false}),
         {{0, 32, 736, 736}, false}},
        {"--size wins over the kept size",
         request({wide}, WindowPlacement{{10, 40, 800, 600}, true}, {540, 960}, true),
         {{690, 61, 540, 960}, true}},
        {"--fullscreen over a windowed profile",
         request({wide}, WindowPlacement{{10, 40, 800, 600}, false}, {540, 960}, false, true),
         {{10, 40, 800, 600}, true}},
        {"no display known: at the origin as asked", request({}), {{0, 32, 540, 960}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlacement got = engine::sdl::PlaceWindow(c.request);
        EXPECT_EQ(got.window, c.want.window)
            << got.window.x << "," << got.window.y << " " << got.window.width << "x" << got.window.height;
        EXPECT_EQ(got.fullscreen, c.want.fullscreen);
    }
}
