// Real SDL events pushed into SDL's queue and pumped by the frontend: the mouse and the touch
// screen are one pointer for the game, escape and the mouse's back button are back (or quit), the
// wheel and typed text reach the widgets, the window's state reaches the game as focus and pause,
// keys and a (virtual) gamepad reach the input module with their times and move the focus.
#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Focus.h"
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
        engine::sdl::SetPauseHandler(nullptr);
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
    static void Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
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

// Keys reach the input module in order, with the moment SDL stamped them on its event clock; the
// arrows move the focus between the two buttons and Enter presses the focused one.
TEST_F(InputTest, KeysReachTheInputModuleWithTheirTimesAndMoveTheFocus) {
    auto& in = engine::input::Input::current();
    std::vector<engine::input::Sample> samples;
    const int id = in.AddListener([&](const engine::input::Sample& s, double) { samples.push_back(s); });
    Key(SDLK_d);
    Key(SDLK_d, SDL_KEYUP);
    const double pushedBy = static_cast<double>(SDL_GetTicks()) / 1000;
    Pump();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].kind, engine::input::Sample::Kind::KeyDown);
    EXPECT_EQ(samples[0].code, static_cast<int>(engine::input::Key::D));
    EXPECT_EQ(samples[1].kind, engine::input::Sample::Kind::KeyUp);
    EXPECT_LE(samples[1].time, pushedBy + 1e-9);
    EXPECT_GE(samples[1].time, samples[0].time);
    EXPECT_GE(in.now(), samples[1].time);
    EXPECT_FALSE(in.IsDown(engine::input::Key::D));
    in.RemoveListener(id);

    Key(SDLK_RIGHT);  // the first arrow shows where the focus starts, the second moves it
    Key(SDLK_RIGHT);
    Key(SDLK_RETURN);
    Pump();
    StepFrames(1);
    EXPECT_EQ(engine::Focus::current().focused()->gameObject()->name(), "right");
    EXPECT_EQ(right_, 1);
    EXPECT_EQ(left_, 0);
    Key(SDLK_LEFT);
    Key(SDLK_SPACE);
    Pump();
    StepFrames(1);
    EXPECT_EQ(left_, 1);
}

// A gamepad (SDL's virtual one, as a game controller): attached it is opened and said to be there,
// its stick and d-pad steer and move the focus, A presses, B is back, Start the game's pause, and
// pulled out it steers no more.
TEST_F(InputTest, AGamepadSteersPressesGoesBackAndPauses) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_TRUE(pad) << SDL_GetError();
    auto& in = engine::input::Input::current();
    Pump();
    EXPECT_TRUE(in.padAttached());

    int backs = 0, pauses = 0;
    engine::sdl::SetBackHandler([&] { return ++backs > 0; });
    engine::sdl::SetPauseHandler([&] { ++pauses; });
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
    Pump();
    EXPECT_FLOAT_EQ(in.Horizontal(), 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    Pump();
    EXPECT_FLOAT_EQ(in.Horizontal(), 0);
    auto press = [&](SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
        Pump();
        SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
        Pump();
    };
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(engine::Focus::current().focused()->gameObject()->name(), "left");
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(SDL_CONTROLLER_BUTTON_A);
    StepFrames(1);
    EXPECT_EQ(right_, 1);
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(backs, 1);
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(pauses, 1);

    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MIN);
    Pump();
    EXPECT_FLOAT_EQ(in.Horizontal(), -1);
    SDL_JoystickClose(pad);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    Pump();
    EXPECT_FALSE(in.padAttached());
    EXPECT_FLOAT_EQ(in.Horizontal(), 0) << "a pad pulled out with its stick over steers no more";
}

// The game's vibration on a desktop: an attached pad's motors run while the rumble lasts; with no
// pad nothing can shake, and the caller hears so.
TEST_F(InputTest, ARumbleShakesTheAttachedPadsAndSaysWhenNoneCan) {
    auto& in = engine::input::Input::current();
    EXPECT_FALSE(in.Rumble(40)) << "no pad attached";
    struct Motors {
        int calls = 0;
        Uint16 low = 0, high = 0;
    } motors;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "rumble pad";
    desc.userdata = &motors;
    desc.Rumble = [](void* data, Uint16 low, Uint16 high) {
        auto* m = static_cast<Motors*>(data);
        ++m->calls;
        m->low = low, m->high = high;
        return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    Pump();
    ASSERT_TRUE(in.padAttached());
    EXPECT_TRUE(in.Rumble(40));
    EXPECT_GT(motors.calls, 0);
    EXPECT_GT(motors.low, 0);
    EXPECT_GT(motors.high, 0);
    EXPECT_TRUE(in.Rumble(0));
    EXPECT_EQ(motors.high, 0) << "a rumble of 0 stops the motors";
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    Pump();
    EXPECT_FALSE(in.Rumble(40));
}

// The keyboard lost to another window: a key held then is released, so a play does not steer on.
TEST_F(InputTest, LosingFocusReleasesTheKeysHeld) {
    Key(SDLK_LEFT);
    Pump();
    EXPECT_FLOAT_EQ(engine::input::Input::current().Horizontal(), -1);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_FLOAT_EQ(engine::input::Input::current().Horizontal(), 0);
}
