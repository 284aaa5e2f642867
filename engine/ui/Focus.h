// The focus model: which widget the keyboard or a gamepad acts on, on every screen. It is built on
// the pointer's own test, so the three reach the same buttons: a widget is reachable when a press
// at its centre would reach it (active, interactable, inside the window, nothing drawn over it: a
// pop-up's veil, an ad). Main thread only; one process-wide instance (Focus::current()).
//
//  - Arrows, the d-pad and the left stick move the focus to the nearest reachable widget that way
//    (a list scrolls when the next row is out of sight). With nothing focused, the first press
//    focuses the screen's main button ("mainButton" on a Selectable), else the widget nearest the
//    middle of the window.
//  - Enter, Space and the pad's A press the focused widget the way a tap at its centre would, so
//    a tutorial hint over it and every listener see a tap; with nothing focused they press the
//    main button. Space stays a tap where a screen listens for it (EventSystem key listeners),
//    and there the pad's A is that tap too, so a pad player can tap along (the offset
//    calibration). A focused slider takes Left and Right as its value.
//  - Arrows moving the focus end a text field's edit, as Enter would, so the next Enter presses
//    the widget chosen rather than the field; a press on the field starts typing again.
//  - The mark (drawn by the renderer around the focused widget) shows from the first key or pad
//    press and hides on a pointer press; focus itself survives the pointer.
//  - `enabled` off lets a play steer with the same keys.
#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Selectable;
namespace input {
struct Sample;
}

class Focus {
public:
    enum class Direction { Up, Down, Left, Right };
    // The pointer id of the taps a confirm makes.
    static constexpr int kPointerId = 31;

    static Focus& current();

    bool enabled = true;

    Selectable* focused() const;
    // Whether the mark is drawn: the focus is reachable and the last input was a key or a pad.
    bool shown() const;
    // The focused widget's rectangle on screen (pixels, origin lower-left), when shown.
    bool MarkRect(Rect& out) const;

    void SetFocus(Selectable* selectable);
    void Move(Direction direction);
    // Presses the focused widget, else the main button; false when there is neither.
    bool Submit();
    void Clear();

    // Every widget a press could reach now.
    void Reachable(std::vector<Selectable*>& out) const;
    static bool IsReachable(const Selectable& selectable);
    // The reachable main button of the topmost screen that has one, or null.
    Selectable* MainButton() const;

private:
    Focus();
    void OnSample(const input::Sample& sample, double age);
    void StickRepeat();
    Selectable* Nearest(Direction direction, const Selectable* from) const;
    Selectable* DefaultFocus() const;
    bool ScrollToward(Direction direction);
    void KeepInView();
    void Step(Selectable& slider, int steps);

    Ref<Selectable> focused_;
    bool shown_ = false;
    // The stick's direction held, when it tipped over and when it last repeated.
    int stickDirection_ = -1;
    double stickSince_ = 0, stickRepeated_ = 0;
    mutable std::vector<Selectable*> scratch_;
};

}  // namespace engine
