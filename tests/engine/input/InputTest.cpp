// The input module: what keys and pads hold, the steering they make together, the samples it keeps
// with their times, and the listeners every sample is handed to in order.
#include "engine/input/Input.h"

#include "tests/support/Harness.h"

using namespace engine::input;

namespace {

class InputTest : public testing_support::EngineTest {
protected:
    Input& in = Input::current();
    double now = 10;
    void PressKey(engine::input::Key key, bool down) {
        in.Push({down ? Sample::Kind::KeyDown : Sample::Kind::KeyUp, now, static_cast<int>(key)}, now);
    }
    void PressPad(PadButton b, bool down) {
        in.Push({down ? Sample::Kind::PadDown : Sample::Kind::PadUp, now, static_cast<int>(b)}, now);
    }
    void MoveStick(float x) { in.Push({Sample::Kind::PadMove, now, static_cast<int>(PadAxis::LeftX), x}, now); }
};

}  // namespace

// Both hands steer (Left/Right and A/D), so does a pad (stick past its dead zone, d-pad), and
// what pulls both ways at once cancels.
TEST_F(InputTest, KeysAndPadsSteerTogetherWithinOneFullTurn) {
    struct Case {
        std::vector<engine::input::Key> keys;
        std::vector<PadButton> buttons;
        float stick;
        float horizontal;
    };
    using K = engine::input::Key;
    for (const Case& c : {
             Case{{}, {}, 0, 0},
             Case{{K::Left}, {}, 0, -1},
             Case{{K::D}, {}, 0, 1},
             Case{{K::A, K::Right}, {}, 0, 0},
             Case{{K::Left, K::A}, {}, 0, -1},  // two keys the same way are still one full turn
             Case{{}, {PadButton::DPadRight}, 0, 1},
             Case{{}, {}, 0.15f, 0},        // inside the dead zone
             Case{{}, {}, 0.6f, 0.5f},      // half way past it
             Case{{}, {}, -1, -1},
             Case{{K::Right}, {}, -0.6f, 0.5f},
         }) {
        for (K k : c.keys) PressKey(k, true);
        for (PadButton b : c.buttons) PressPad(b, true);
        MoveStick(c.stick);
        EXPECT_NEAR(in.Horizontal(), c.horizontal, 1e-5f);
        in.ReleaseAll(now);
        EXPECT_EQ(in.Horizontal(), 0) << "released";
    }
}

TEST_F(InputTest, SamplesAreKeptInOrderWithTheirTimesAndTheOldestGoFirst) {
    std::vector<std::pair<double, double>> heard;  // time, age
    const int id = in.AddListener([&](const Sample& s, double age) { heard.emplace_back(s.time, age); });
    in.Push({Sample::Kind::PointerDown, 4.25, 0, 0, {10, 20}}, 4.3);
    in.Push({Sample::Kind::PointerUp, 4.28, 0, 0, {10, 20}}, 4.3);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(heard[0].first, 4.25);
    EXPECT_NEAR(heard[0].second, 0.05, 1e-9) << "the press happened 50 ms before it was handed over";
    EXPECT_NEAR(heard[1].second, 0.02, 1e-9);
    in.RemoveListener(id);

    for (size_t i = 0; i < Input::kHistory + 10; ++i)
        in.Push({Sample::Kind::KeyDown, 5.0 + static_cast<double>(i), static_cast<int>(engine::input::Key::Up)}, 6.0 + i);
    const std::vector<Sample> history = in.History();
    ASSERT_EQ(history.size(), Input::kHistory);
    EXPECT_DOUBLE_EQ(history.front().time, 5.0 + 10) << "the oldest ten went";
    for (size_t i = 1; i < history.size(); ++i) EXPECT_LT(history[i - 1].time, history[i].time);
    EXPECT_GE(in.now(), history.back().time);
}

// A listener that removes itself, or adds another, while a sample is handed out neither misses
// the rest of that sample's listeners nor calls the new one for it.
TEST_F(InputTest, ListenersMayComeAndGoWhileASampleIsHandedOut) {
    std::vector<std::string> calls;
    int second = 0;
    int first = 0;
    first = in.AddListener([&](const Sample&, double) {
        calls.push_back("first");
        in.RemoveListener(first);
        in.AddListener([&](const Sample&, double) { calls.push_back("late"); });
    });
    second = in.AddListener([&](const Sample&, double) { calls.push_back("second"); });
    PressKey(engine::input::Key::Space, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    PressKey(engine::input::Key::Space, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "late"}));
    in.RemoveListener(second);
}

// The window losing the keyboard, or a pad pulled out, ends every hold with a release sample, so
// a play does not steer on by itself and listeners hear each release.
TEST_F(InputTest, ReleasingAllEndsEveryHoldWithASample) {
    PressKey(engine::input::Key::Right, true);
    PressPad(PadButton::A, true);
    MoveStick(0.9f);
    int releases = 0;
    const int id = in.AddListener([&](const Sample& s, double) {
        releases += s.kind == Sample::Kind::KeyUp || s.kind == Sample::Kind::PadUp ||
                    (s.kind == Sample::Kind::PadMove && s.value == 0);
    });
    in.ReleaseAll(now);
    EXPECT_EQ(releases, 3);
    EXPECT_FALSE(in.IsDown(engine::input::Key::Right));
    EXPECT_FALSE(in.IsDown(PadButton::A));
    EXPECT_EQ(in.Axis(PadAxis::LeftX), 0);
    in.ReleaseAll(now);
    EXPECT_EQ(releases, 3) << "nothing more to release";
    in.RemoveListener(id);
}
