// The window path on SDL's dummy video driver (a real window to SDL, shown nowhere): the
// screen takes the window's size, a resize reaches the canvases, and the loop steps the engine
// from real time until its limit.
#include <SDL.h>

#include <cstdlib>

#include "engine/core/Time.h"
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
