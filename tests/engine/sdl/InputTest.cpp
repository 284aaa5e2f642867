// Real SDL events pushed into SDL's queue and pumped by the frontend: the mouse and the touch
// screen are one pointer for the game, escape and the mouse's back button are back (or quit), the
// wheel and typed text reach the widgets, the window's state reaches the game as focus and pause.
#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Vec2;

namespace {

// Records what the platform told the game.
class AppStateProbe : public engine::Component {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
};

class InputTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        canvas_ = MakeCanvas("Canvas", 0);
        // Left and right buttons, 300 units (150 px) square, centred at x 120 and 420 px.
        MakeButton("left", canvas_, {300, 300}, {-300, 0}, &left_);
        MakeButton("right", canvas_, {300, 300}, {300, 0}, &right_);
        StepFrames(1);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        engine::sdl::SetBackHandler(nullptr);
        engine::sdl::SetDropHandler(nullptr);
        FrontendTest::TearDown();
    }
    // SDL speaks window points from the top-left.
    static void Mouse(Uint32 type, int x, int yFromBottom, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        const int y = kHeight - 1 - yFromBottom;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Finger(Uint32 type, SDL_FingerID id, float x, float yFromBottom) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = 1 - yFromBottom / kHeight;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    bool Pump() {
        bool alive = frontend_->PumpEvents();
        StepFrames(1);
        return alive;
    }

    engine::GameObject* canvas_ = nullptr;
    int left_ = 0, right_ = 0;
};

}  // namespace

TEST_F(InputTest, MouseAndTouchClickWhatLiesUnderThem) {
    struct Case {
        const char* what;
        std::function<void()> push;
        int left, right;
    };
    const std::vector<Case> cases = {
        {"mouse click on the left button",
         [] {
             Mouse(SDL_MOUSEBUTTONDOWN, 120, 480);
             Mouse(SDL_MOUSEBUTTONUP, 122, 478);
         },
         1, 0},
        {"finger tap on the right button",
         [] {
             Finger(SDL_FINGERDOWN, 7, 420, 480);
             Finger(SDL_FINGERUP, 7, 420, 480);
         },
         0, 1},
        {"press on one button, release on the other: no click",
         [] {
             Mouse(SDL_MOUSEBUTTONDOWN, 120, 480);
             Mouse(SDL_MOUSEMOTION, 420, 480);
             Mouse(SDL_MOUSEBUTTONUP, 420, 480);
         },
         0, 0},
        {"a tap between the buttons",
         [] {
             Mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
             Mouse(SDL_MOUSEBUTTONUP, 270, 480);
         },
         0, 0},
        // SDL mirrors a touch as mouse events; counting both would click twice.
        {"a touch with its mouse echo clicks once",
         [] {
             Finger(SDL_FINGERDOWN, 3, 120, 480);
             Mouse(SDL_MOUSEBUTTONDOWN, 120, 480, SDL_TOUCH_MOUSEID);
             Finger(SDL_FINGERUP, 3, 120, 480);
             Mouse(SDL_MOUSEBUTTONUP, 120, 480, SDL_TOUCH_MOUSEID);
         },
         1, 0},
        // Multi-touch is off: a second finger while the first is down does nothing.
        {"a second finger is ignored",
         [] {
             Finger(SDL_FINGERDOWN, 1, 120, 300);
             Finger(SDL_FINGERDOWN, 2, 420, 480);
             Finger(SDL_FINGERUP, 2, 420, 480);
             Finger(SDL_FINGERUP, 1, 120, 300);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        left_ = right_ = 0;
        c.push();
        Pump();
        StepFrames(1);
        EXPECT_EQ(left_, c.left) << c.what;
        EXPECT_EQ(right_, c.right) << c.what;
    }
}

TEST_F(InputTest, AMouseDragMovesThePointerOnlyWhileTheButtonIsDown) {
    Mouse(SDL_MOUSEMOTION, 100, 100);  // hovering: the game has no pointer yet
    Pump();
    EXPECT_FALSE(engine::EventSystem::current().IsPointerDown(0));
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    Mouse(SDL_MOUSEMOTION, 200, 150);
    Pump();
    EXPECT_TRUE(engine::EventSystem::current().IsPointerDown(0));
    Mouse(SDL_MOUSEBUTTONUP, 200, 150);
    Pump();
    EXPECT_FALSE(engine::EventSystem::current().IsPointerDown(0));
}

TEST_F(InputTest, EscapeIsBackWhenTheGameTakesItAndQuitOtherwise) {
    int backs = 0;
    engine::sdl::SetBackHandler([&] { return ++backs == 1; });  // the first closes a screen
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(Pump());
    EXPECT_TRUE(frontend_->TakeBackPressed());
    EXPECT_FALSE(frontend_->TakeBackPressed());
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Pump()) << "nothing left to close: the game quits";
    EXPECT_EQ(backs, 2);
}

// The mouse's back button is back just as escape is.
TEST_F(InputTest, TheMouseBackButtonIsBack) {
    int backs = 0;
    engine::sdl::SetBackHandler([&] { return ++backs > 0; });
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X1;
    e.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(Pump());
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(frontend_->TakeBackPressed());
    EXPECT_FALSE(engine::EventSystem::current().IsPointerDown(0)) << "the back button is not a tap";
}

// A player who confirmed quitting ends the run as closing the window does.
TEST_F(InputTest, TheGameAskingToQuitEndsThePump) {
    EXPECT_TRUE(Pump());
    engine::Engine::Instance().RequestQuit();
    EXPECT_FALSE(Pump());
}

// The wheel reaches the widget under the pointer, with its notches; typed text and backspace
// reach the selected widget only.
TEST_F(InputTest, WheelAndTypingReachTheWidgets) {
    struct Probe : engine::Component, engine::IScrollHandler, engine::ITextInputHandler {
        Vec2 notches{};
        std::string typed;
        void OnScroll(engine::PointerEventData& d) override { notches = notches + d.scrollDelta; }
        void OnTextInput(const std::string& utf8) override { typed += utf8; }
        void OnEditKey(engine::EditKey key) override {
            if (key == engine::EditKey::Backspace && !typed.empty()) typed.pop_back();
        }
    };
    auto* probe = engine::GameObject::Find("Canvas/right")->AddComponent<Probe>();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    e.wheel.preciseY = -2;
    e.wheel.mouseX = 420;
    e.wheel.mouseY = kHeight / 2;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e.wheel.mouseX = 120;  // over the other button: not the probe's
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    EXPECT_EQ(probe->notches, (Vec2{0, -2}));

    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "ab");
    ASSERT_EQ(SDL_PushEvent(&t), 1);
    Pump();
    EXPECT_EQ(probe->typed, "") << "nothing selected yet";
    engine::EventSystem::current().SetSelected(probe->gameObject());
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(SDL_PushEvent(&t), 1);
    Key(SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(probe->typed, "\xC3\xA9t\xC3") << "backspace is the widget's to interpret";
}

TEST_F(InputTest, ClosingTheWindowQuits) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(Pump());
}

TEST_F(InputTest, WindowStateReachesTheGameAsFocusAndPause) {
    auto* probe = engine::GameObject::Create("probe")->AddComponent<AppStateProbe>();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_MINIMIZED);  // said twice by some window managers: paused once
    Pump();
    EXPECT_TRUE(engine::Engine::Instance().applicationPaused());
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_FALSE(engine::Engine::Instance().applicationPaused());
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST_F(InputTest, LosingFocusMidPressReleasesThePointer) {
    Mouse(SDL_MOUSEBUTTONDOWN, 120, 480);
    Pump();
    EXPECT_TRUE(engine::EventSystem::current().IsPointerDown(0));
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_FALSE(engine::EventSystem::current().IsPointerDown(0));
}

// Files dropped on the window reach the game one by one, by their full path.
TEST_F(InputTest, DroppedFilesReachTheDropHandlerByPath) {
    std::vector<std::string> dropped;
    engine::sdl::SetDropHandler([&](const std::string& file) { dropped.push_back(file); });
    for (const char* file : {"/music/one.mp3", "/music/two words.mp3"}) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(file);  // SDL's own events carry a copy the receiver frees
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Pump();
    EXPECT_EQ(dropped, (std::vector<std::string>{"/music/one.mp3", "/music/two words.mp3"}));
}
