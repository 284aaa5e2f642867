// The shipped executable in a real window under Xvfb with a window manager, as a person starts it
// again and again: the first window fits a laptop's display, F11 makes it fullscreen, and size,
// place and fullscreen come back the next time as they were left (in the profile); --size and
// --fullscreen override them for a run. And the autoplay bot scores alike whatever the window:
// portrait, 1280 x 720, 1920 x 1080.
#include <X11/keysym.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"
#include "tests/support/XDisplay.h"

using namespace testing_support;

namespace {

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
};

class WindowedAppTest : public EngineTest {
protected:
    void Start(int screenWidth, int screenHeight) {
        engine::Clock::UseSystem();
        const auto packaged = BuildDir() / "packaged";
        ASSERT_TRUE(std::filesystem::exists(packaged / "settings.json")) << "content not packed";
        server_ = std::make_unique<ContentServer>(BuildDir() / "server");
        ASSERT_FALSE(server_->url().empty()) << "the content server did not come up";
        auto doc = nlohmann::json::parse(ReadFile(packaged / "settings.json"));
        if (doc.contains("revenue")) doc["revenue"]["configHost"] = "";
        settings_ = data_ / "settings.json";
        WriteFile(settings_, doc.dump());
        std::string error;
        x_ = XDisplay::Start(screenWidth, screenHeight, &error);
        ASSERT_TRUE(x_) << error;
    }
    void TearDown() override {
        if (pid_ > 0) StopProgram(pid_, 10);
        x_.reset();
        server_.reset();
        EngineTest::TearDown();
    }

    std::vector<std::string> Command(const std::vector<std::string>& args,
                                     const std::filesystem::path& profile) {
        std::vector<std::string> all = {(BuildDir() / "bin/shooter").string(),
                                        "--log-level",
                                        "warning",
                                        "--data-dir",
                                        profile.string(),
                                        "--settings",
                                        settings_.string(),
                                        "--content",
                                        (BuildDir() / "packaged").string(),
                                        "--content-server",
                                        server_->url()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // The game's own leaks are the unit tests' business; a GPU driver's at exit are not ours.
    static ProgramIo Io(const std::filesystem::path& out) {
        return {.env = {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                .out = out,
                .err = out.string() + ".err"};
    }

    // Starts the game in a window and waits until the window manager shows it.
    // Starts the game and waits until its window has stood still for a second: SDL may replace
    // its first window once it knows how it draws, and a key sent to that one would be lost.
    bool Launch(const std::vector<std::string>& args) {
        pid_ = StartProgram(Command(args, data_ / "profile"), Io(data_ / "run.out"));
        return WaitUntilReal([&] { return Now().width > 1; }, 60) && Settled();
    }
    bool Settled() {
        unsigned long id = 0;
        Window was;
        double since = engine::Clock::SteadySeconds();
        return WaitUntilReal(
            [&] {
                const Window w = Now();
                if (window_ != id || w.x != was.x || w.y != was.y || w.width != was.width ||
                    w.height != was.height) {
                    id = window_, was = w, since = engine::Clock::SteadySeconds();
                    return false;
                }
                return w.width > 1 && engine::Clock::SteadySeconds() - since >= 1;
            },
            60);
    }
    // The game's window as it stands now, looked up afresh: SDL may make its window anew once
    // it knows how it will draw.
    Window Now() {
        Window w;
        window_ = x_->FindWindow("Shooter");
        if (window_ && !x_->Geometry(window_, w.x, w.y, w.width, w.height)) w = {};
        return w;
    }
    // Waits until the window stands as `want` says (it takes the window manager a moment).
    bool Becomes(const std::function<bool(const Window&)>& want, float seconds = 10) {
        return WaitUntilReal([&] { return want(Now()); }, seconds);
    }
    // The player closes the window (Alt+F4, the window manager's close): the game quits at once.
    // Gives the game's window the keyboard and waits until it has it.
    bool Focus() {
        Now();
        x_->TakeBack(window_);
        return WaitUntilReal([&] { return x_->Focused() == window_; }, 5);
    }
    // The player closes the window (Alt+F4, the window manager's close): the game quits at once.
    // A press that went astray (the window manager still busy with it) is pressed again.
    int Close() {
        int status = 0;
        pid_t done = 0;
        for (int attempt = 0; attempt < 5 && done == 0; ++attempt) {
            Focus();
            x_->Key(XK_Alt_L, true);
            x_->Tap(XK_F4);
            x_->Key(XK_Alt_L, false);
            WaitUntilReal([&] { return (done = waitpid(pid_, &status, WNOHANG)) != 0; }, 6);
        }
        const int code = done == 0 ? WaitProgram(pid_, 1) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        window_ = 0;
        return code;  // -1 when it never closed and had to be killed
    }
    int Kept(const char* key) {
        auto store = engine::SettingsStore::Open(data_ / "profile" / "settings.sqlite");
        return store->GetInt(key, -1);
    }

    std::unique_ptr<ContentServer> server_;
    std::filesystem::path settings_;
    std::unique_ptr<XDisplay> x_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
};

TEST_F(WindowedAppTest, TheWindowFitsTheDisplayAndComesBackAsItWasLeft) {
    ASSERT_NO_FATAL_FAILURE(Start(1366, 768));
    // A laptop's display: the phone-shaped window is shrunk to fit it, title bar and all, and
    // keeps its shape.
    ASSERT_TRUE(Launch({"--no-ads"}));
    // Once the window manager has framed it, it is moved if its title bar or its foot stood off.
    EXPECT_TRUE(Becomes([](const Window& w) { return w.y >= 1 && w.y + w.height <= 768; }))
        << "at " << Now().x << "," << Now().y << " " << Now().width << "x" << Now().height;
    Window first = Now();
    EXPECT_NEAR(double(first.width) / first.height, 540.0 / 960, 0.01);
    EXPECT_GE(first.x, 0);
    EXPECT_LE(first.x + first.width, 1366);

    ASSERT_TRUE(Focus());
    x_->Tap(XK_F11);
    ASSERT_TRUE(Becomes([](const Window& w) { return w.width == 1366 && w.height == 768; }))
        << "F11 did not make the window fullscreen";
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(Kept("WindowFullscreen"), 1);
    EXPECT_EQ(Kept("WindowWidth"), first.width) << "the size to come back to";
    EXPECT_EQ(Kept("WindowHeight"), first.height);

    // It comes back fullscreen; F11 returns it to its window, which the player then moves.
    ASSERT_TRUE(Launch({"--no-ads"}));
    ASSERT_TRUE(Becomes([](const Window& w) { return w.width == 1366 && w.height == 768; }))
        << "not fullscreen as it was left";
    ASSERT_TRUE(Focus());
    x_->Tap(XK_F11);
    ASSERT_TRUE(Becomes([&](const Window& w) { return w.width == first.width && w.height == first.height; }))
        << "came back as " << Now().width << "x" << Now().height << ", left " << first.width << "x"
        << first.height;
    // Moved by its title bar, as a person moves it, once it stands still.
    ASSERT_TRUE(Settled());
    const Window before = Now();
    x_->Drag(before.x + before.width / 2, before.y - 8, before.x + before.width / 2 - 350, before.y - 8);
    ASSERT_TRUE(Becomes([&](const Window& w) { return w.x != before.x; })) << "the window did not move";
    const Window moved = Now();
    WaitUntilReal([] { return false; }, 1.5f);  // it settles, and is kept
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(Kept("WindowFullscreen"), 0);
    EXPECT_EQ(Kept("WindowX"), moved.x);
    EXPECT_EQ(Kept("WindowY"), moved.y);

    // Where the player left it.
    ASSERT_TRUE(Launch({"--no-ads"}));
    ASSERT_TRUE(Becomes([&](const Window& w) {
        return std::abs(w.x - moved.x) <= 2 && std::abs(w.y - moved.y) <= 2;
    })) << "came back at "
        << Now().x << "," << Now().y << ", left at " << moved.x << "," << moved.y;
    EXPECT_EQ(Now().width, moved.width);
    EXPECT_EQ(Close(), 0);

    // An asked size too tall for the display fits it; --fullscreen starts fullscreen.
    ASSERT_TRUE(Launch({"--no-ads", "--size", "720x1280"}));
    ASSERT_TRUE(
        Becomes([](const Window& w) { return w.height <= 768 && w.y + w.height <= 768 && w.y >= 1; }));
    EXPECT_NEAR(double(Now().width) / Now().height, 720.0 / 1280, 0.01);
    EXPECT_EQ(Close(), 0);
    ASSERT_TRUE(Launch({"--no-ads", "--fullscreen"}));
    ASSERT_TRUE(Becomes([](const Window& w) { return w.width == 1366 && w.height == 768; }));
    EXPECT_EQ(Close(), 0);
}

// The bot plays the tutorial's song in a window of each shape, on a profile past the tutorial,
// as `shooter --autoplay --song 1008 --size WxH` does: every block perfect, whatever the window.
class WindowedBotTest : public WindowedAppTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WindowedBotTest, TheBotsCountsAreTheSameInEveryWindow) {
    const auto [width, height] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(2560, 1600));
    // A profile past the tutorial, made headless, as the README's screenshots are.
    const auto profile = data_ / "profile";
    ASSERT_EQ(RunProgram(Command({"--headless", "--autoplay", "--no-ads"}, profile),
                         Io(data_ / "tutorial.out"), 120),
              0);
    const auto out = data_ / "window.out";
    const int code = RunProgram(Command({"--autoplay", "--no-ads", "--song", "1008", "--size",
                                         std::to_string(width) + "x" + std::to_string(height)},
                                        profile),
                                Io(out), 150);
    ASSERT_EQ(code, 0) << ReadFile(out.string() + ".err");
    nlohmann::json result;
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object() && j.value("event", "") == "result") result = j;
    }
    ASSERT_FALSE(result.is_null()) << "no result line from the windowed run";
    EXPECT_EQ(result["song"], 1008);
    EXPECT_EQ(result["stars"], 3);
    EXPECT_EQ(result["perfect"], 28) << result.dump();
    EXPECT_EQ(result["good"], 0);
    EXPECT_EQ(result["miss"], 0);
    EXPECT_TRUE(result["finished"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowedBotTest,
                         testing::Values(std::pair{540, 960}, std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
