// Every input the platform delivers, as timed samples: keys, gamepad buttons and sticks, and the
// pointer. The platform (the SDL frontend) pushes each event here, in order, with the moment it
// happened on its own event clock; this module keeps what is held, the steering that keys and
// pads make, a short history of samples for rules that judge the moment of an input, and hands
// pointer samples on to whoever listens (the EventSystem), so every steering source passes
// through one place. Process-wide (Input::current()); main thread only.
//
// Steering (Horizontal): Left/A and Right/D on the keyboard, the left stick past its dead zone
// and the d-pad, summed and clamped to -1..1. Menus (the UI's focus model) listen to the same
// samples for their arrows, confirm and back.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine::input {

enum class Key : uint8_t {
    None,
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    W,
    S,
    Space,
    Enter,
    Escape,
    Tab,
    Count
};
// The standard pad layout (SDL's game controller): A bottom, B right, X left, Y top.
enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct Sample {
    enum class Kind : uint8_t { KeyDown, KeyUp, PadDown, PadUp, PadMove, PointerDown, PointerMove, PointerUp };
    Kind kind = Kind::KeyDown;
    double time = 0;     // seconds on the platform's event clock when it happened
    int code = 0;        // the Key, PadButton or PadAxis; the pointer's id
    float value = 0;     // a stick or trigger, -1..1 (down and right positive)
    Vec2 position{};     // a pointer: screen pixels, origin lower-left
    bool repeat = false; // a key held down, repeated by the system
};

class Input {
public:
    // Sticks closer to rest than this count as at rest.
    static constexpr float kDeadZone = 0.2f;
    // Samples kept for looking back: a few seconds of busy input.
    static constexpr size_t kHistory = 512;

    static Input& current();

    // The platform's side. `now` is the event clock's reading as the samples are handed over,
    // so a listener can tell how long ago one happened.
    void Push(const Sample& sample, double now);
    // The clock's latest reading.
    double now() const { return now_; }
    void SetNow(double now) { now_ = now; }

    bool IsDown(Key key) const { return keys_[static_cast<size_t>(key)]; }
    bool IsDown(PadButton button) const { return buttons_[static_cast<size_t>(button)]; }
    float Axis(PadAxis axis) const { return axes_[static_cast<size_t>(axis)]; }
    // The steering of keys and pads: -1 full left .. +1 full right.
    float Horizontal() const;
    // Whether any pad is attached (the platform says so).
    bool padAttached() const { return pads_ > 0; }
    void PadAttached(bool attached) { pads_ = attached ? pads_ + 1 : (pads_ > 0 ? pads_ - 1 : 0); }
    // Shakes the attached pads for `milliseconds` (0 stops them); false when no pad can. The
    // platform installs what does it; a desktop's hit vibration goes there.
    using Rumbler = std::function<bool(int milliseconds)>;
    void SetRumbler(Rumbler rumbler) { rumbler_ = std::move(rumbler); }
    bool Rumble(int milliseconds) const { return rumbler_ && rumbler_(milliseconds); }
    // Drops everything held (the window lost the keyboard, a pad went away).
    void ReleaseAll(double now);

    // The last samples, oldest first (at most kHistory).
    std::vector<Sample> History() const;

    // Called with every sample as it is pushed, in order. A listener may remove itself.
    using Listener = std::function<void(const Sample& sample, double age)>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

    // The game's request that the pointer's cursor hide while it rests (a play is running).
    void SetCursorHiddenWhenIdle(bool on) { hideIdleCursor_ = on; }
    bool cursorHiddenWhenIdle() const { return hideIdleCursor_; }

private:
    Input();
    void Record(const Sample& sample);

    std::array<bool, static_cast<size_t>(Key::Count)> keys_{};
    std::array<bool, static_cast<size_t>(PadButton::Count)> buttons_{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> axes_{};
    int pads_ = 0;
    double now_ = 0;
    std::vector<Sample> ring_;
    size_t next_ = 0;
    struct Entry {
        int id = 0;
        Listener call;
        bool alive = true;
    };
    std::vector<Entry> listeners_, added_;
    int nextListener_ = 1;
    int dispatching_ = 0;
    bool hideIdleCursor_ = false;
    Rumbler rumbler_;
};

}  // namespace engine::input
