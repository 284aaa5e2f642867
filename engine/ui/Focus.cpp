/*
 * Lets keys and a gamepad work the UI by moving a focus between the widgets that can be reached on
 * screen. OnSample turns input samples into Move or Submit, and StickRepeat, run each frame,
 * repeats Move while the stick is held. Move steps a slider, goes to the nearest widget that way,
 * or scrolls and looks again; Submit queues a tap at the widget's centre in the EventSystem, so a
 * press takes the same path as a finger. focused_ and shown_ are separate: touching the screen
 * hides the mark but keeps the place.
 */
#include "engine/ui/Focus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

namespace engine {
namespace {

using Pressed = input::Key;
using input::PadAxis;
using input::PadButton;
using input::Sample;

// The stick tips a direction past this, repeats it after the delay and then at the pace.
constexpr float kStickTip = 0.5f;
constexpr double kRepeatDelay = 0.4, kRepeatPace = 0.15;
// A focused slider moves by this share of its range a press.
constexpr float kSliderStep = 0.05f;

// Climbs from nested canvases to the root; null when the object is under no canvas.
Canvas* RootCanvas(const GameObject& go) {
    Canvas* c = go.GetComponentInParent<Canvas>();
    while (c && !c->isRootCanvas()) c = c->gameObject()->parent()->GetComponentInParent<Canvas>();
    return c;
}

// The widget's rectangle on screen (pixels, origin lower-left).
bool ScreenRect(const Selectable& s, Rect& out) {
    auto* rt = dynamic_cast<RectTransform*>(s.transform());
    Canvas* canvas = RootCanvas(*s.gameObject());
    if (!rt || !canvas) return false;
    // The bounds start inside out so that the first corner replaces all four. Taking the extremes
    // gives an upright box, which for a rotated widget is larger than the widget.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec3 c : rt->GetWorldCorners()) {
        const Vec2 p = canvas->CanvasToScreenPoint(c);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    // Widgets of half a pixel or less either way count as having no rectangle, so they cannot take
    // the focus.
    return out.width > 0.5f && out.height > 0.5f;
}

Vec2 Centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Screen space has y pointing up, so Up is +y. The stick in OnSample reads the other way round,
// with positive y as Down.
Vec2 Unit(Focus::Direction d) {
    switch (d) {
        case Focus::Direction::Up:
            return {0, 1};
        case Focus::Direction::Down:
            return {0, -1};
        case Focus::Direction::Left:
            return {-1, 0};
        case Focus::Direction::Right:
            return {1, 0};
    }
    return {};
}

}  // namespace

Focus& Focus::current() {
    static Focus* focus = new Focus;
    return *focus;
}

Focus::Focus() {
    input::Input::current().AddListener([this](const Sample& s, double age) { OnSample(s, age); });
    Engine::Instance().AddHook(FrameStage::Input, "Focus", [this] { StickRepeat(); });
    OnStaticReset([this] {
        enabled = true;
        focused_ = {};
        shown_ = false;
        stickDirection_ = -1;
    });
}

Selectable* Focus::focused() const {
    return focused_.get();
}

// Works out reachability afresh, raycast included, on each call, so the mark disappears while a
// popup covers the widget and returns when it closes.
bool Focus::shown() const {
    Selectable* f = focused_.get();
    return shown_ && enabled && f && IsReachable(*f);
}

bool Focus::MarkRect(Rect& out) const {
    return shown() && ScreenRect(*focused_, out);
}

// Does not turn the mark on; the callers that react to a key or button set shown_ themselves. Null
// is allowed and leaves nothing focused.
void Focus::SetFocus(Selectable* s) {
    focused_ = Ref<Selectable>(s);
    if (s) KeepInView();
}

void Focus::Clear() {
    focused_ = {};
    shown_ = false;
}

// Reachable means a tap at the widget's centre would land on it: interactable, active, centre on
// screen, and the topmost hit there belonging to the widget. A button whose centre is covered is
// out even if its edges show. Submit depends on this, as it taps that very point.
bool Focus::IsReachable(const Selectable& s) {
    if (!s.IsInteractable() || !s.gameObject()->activeInHierarchy()) return false;
    Rect r;
    if (!ScreenRect(s, r)) return false;
    const Vec2 c = Centre(r);
    if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(Screen::width()) ||
        c.y > static_cast<float>(Screen::height()))
        return false;
    static std::vector<RaycastResult> hits;
    hits.clear();
    EventSystem::current().RaycastAll(c, hits);
    return !hits.empty() && hits.front().gameObject->transform()->IsChildOf(s.transform());
}

// Costs up to one raycast per enabled widget. MainButton, DefaultFocus and Nearest all fill the
// same scratch_, so a list obtained before calling one of them is overwritten.
void Focus::Reachable(std::vector<Selectable*>& out) const {
    out.clear();
    for (Selectable* s : Selectable::allEnabled())
        if (IsReachable(*s)) out.push_back(s);
}

Selectable* Focus::MainButton() const {
    Reachable(scratch_);
    Selectable* best = nullptr;
    int bestOrder = 0;
    for (Selectable* s : scratch_) {
        if (!s->mainButton) continue;
        Canvas* c = RootCanvas(*s->gameObject());
        const int order = c ? c->sortingOrder : 0;
        // The highest root canvas wins, so a dialog's main button comes before that of the screen
        // below. On equal order the first one found stays.
        if (!best || order > bestOrder) best = s, bestOrder = order;
    }
    return best;
}

// The main button if one is reachable, otherwise the widget whose centre is closest to the middle
// of the screen, or null if nothing can be reached.
Selectable* Focus::DefaultFocus() const {
    if (Selectable* main = MainButton()) return main;
    Reachable(scratch_);
    const Vec2 middle{static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2};
    Selectable* best = nullptr;
    float bestDistance = 0;
    for (Selectable* s : scratch_) {
        Rect r;
        if (!ScreenRect(*s, r)) continue;
        const float d = (Centre(r) - middle).Length();
        if (!best || d < bestDistance) best = s, bestDistance = d;
    }
    return best;
}

// The reachable widget that way whose centre is nearest, counting a step aside twice a step
// ahead, so the row below wins over the button beside it.
Selectable* Focus::Nearest(Direction direction, const Selectable* from) const {
    Rect fr;
    if (!from || !ScreenRect(*from, fr)) return nullptr;
    const Vec2 origin = Centre(fr), d = Unit(direction);
    Reachable(scratch_);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : scratch_) {
        if (s == from) continue;
        Rect r;
        if (!ScreenRect(*s, r)) continue;
        const Vec2 v = Centre(r) - origin;
        // The dot product with the direction is the distance ahead, the cross product the distance
        // aside. Going Down from (100,100), a row at (120,60) is 40 ahead and 20 aside and scores
        // 80; a button at (180,70) is 30 ahead and 80 aside and scores 190, so the row wins.
        const float ahead = v.x * d.x + v.y * d.y;
        // Leaves out what lies behind or level with the current widget, with a pixel of tolerance
        // for rounding.
        if (ahead < 1) continue;
        const float aside = std::fabs(v.x * d.y - v.y * d.x);
        const float score = ahead + 2 * aside;
        if (!best || score < bestScore) best = s, bestScore = score;
    }
    return best;
}

// With nothing further that way, a list the focus is in scrolls a row's worth toward it.
bool Focus::ScrollToward(Direction direction) {
    // Returns true only if something visibly moved, which tells Move that another search is
    // worthwhile.
    Selectable* f = focused_.get();
    Rect r;
    if (!f || !ScreenRect(*f, r)) return false;
    auto* list = f->gameObject()->GetComponentInParent<ScrollList>();
    if (!list) {
        // Anything else that scrolls by the wheel (the collection book, the skin carousel) is
        // turned a notch that way, as the mouse's wheel would.
        GameObject* scroller = EventSystem::GetEventHandler(f->gameObject(), PointerHandler::Scroll);
        if (!scroller) return false;
        PointerEventData d;
        d.position = Centre(r);
        const Vec2 u = Unit(direction);
        // Down becomes (0,-1), one notch toward the player in the wheel's convention.
        d.scrollDelta = {u.x, u.y};
        EventSystem::Execute(scroller, d, PointerHandler::Scroll);
        Rect after;
        // Movement is judged by the widget's own rectangle right after the event, so a scroller
        // that starts moving in a later frame counts as not moved.
        return ScreenRect(*f, after) && (after.x != r.x || after.y != r.y);
    }
    const bool along = list->vertical ? direction == Direction::Up || direction == Direction::Down
                                      : direction == Direction::Left || direction == Direction::Right;
    // Pressing across the list's axis does not scroll it; the focus then stays where it is.
    if (!along) return false;
    auto* canvas = RootCanvas(*list->gameObject());
    const float k = canvas ? canvas->scaleFactor() : 1;
    // Screen pixels are divided by the canvas scale to get the units of the scroll position: a row
    // 120 pixels high at scale 1.5 scrolls by 80.
    const float step = (list->vertical ? r.height : r.width) / (k > 0 ? k : 1);
    const bool further = direction == Direction::Down || direction == Direction::Right;
    const float before = list->scrollPosition();
    list->SetScrollPosition(before + (further ? step : -step));
    // At the end of the list the position reads the same as before, and Move does not search
    // again.
    return list->scrollPosition() != before;
}

// A focused row half under a list's edge scrolls fully into sight.
void Focus::KeepInView() {
    // Does nothing for a widget outside a ScrollList, or when either rectangle cannot be worked
    // out.
    Selectable* f = focused_.get();
    auto* list = f ? f->gameObject()->GetComponentInParent<ScrollList>() : nullptr;
    auto* view = list ? dynamic_cast<RectTransform*>(list->transform()) : nullptr;
    Rect r;
    Canvas* canvas = list ? RootCanvas(*list->gameObject()) : nullptr;
    if (!view || !canvas || !ScreenRect(*f, r)) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec3 c : view->GetWorldCorners()) {
        const Vec2 p = canvas->CanvasToScreenPoint(c);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const float k = canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
    float shift = 0;  // screen pixels the row must come toward the list's far end (down, right)
    if (list->vertical) {
        // With the list's bottom at 200, a row starting at 170 and a scale of 1.5, the shift is 30
        // / 1.5 = 20, and the list scrolls on by that. For a row taller than the list both tests
        // hold and the second one stands, which lines up its top edge.
        if (r.y < y0) shift = (y0 - r.y) / k;                         // under the bottom: scroll on
        if (r.y + r.height > y1) shift = -(r.y + r.height - y1) / k;  // over the top: scroll back
    } else {
        if (r.x + r.width > x1) shift = (r.x + r.width - x1) / k;
        // Tested last, so an item wider than the list ends up with its left edge in view.
        if (r.x < x0) shift = -(x0 - r.x) / k;
    }
    if (shift != 0) list->SetScrollPosition(list->scrollPosition() + shift);
}

void Focus::Move(Direction direction) {
    shown_ = true;
    EventSystem& events = EventSystem::current();
    // Leaving by arrow or stick ends typing, so that Space and Enter press widgets again.
    if (events.selected()) events.SetSelected(nullptr);
    Selectable* f = focused_.get();
    // With no usable focus, the first press only places it at the default; the next one moves it.
    if (!f || !IsReachable(*f)) {
        SetFocus(DefaultFocus());
        return;
    }
    // Left and Right belong to a focused slider whichever way it runs, so the focus leaves it by
    // Up and Down.
    if (auto* slider = dynamic_cast<Slider*>(f);
        slider && (direction == Direction::Left || direction == Direction::Right)) {
        Step(*slider, direction == Direction::Right ? 1 : -1);
        return;
    }
    Selectable* next = Nearest(direction, f);
    // Scrolling may have brought a new widget into reach. If not, the focus stays on the present
    // one.
    if (!next && ScrollToward(direction)) next = Nearest(direction, f);
    if (next) SetFocus(next);
}

void Focus::Step(Selectable& selectable, int steps) {
    // The cast is unchecked: the caller must pass a Slider, as Move does after its dynamic_cast.
    auto& slider = static_cast<Slider&>(selectable);
    const float range = slider.maxValue - slider.minValue;
    float step = range * kSliderStep;
    // Whole-number sliders need a step of at least 1. A range of 40 gives 2, but a range of 5
    // gives 0.25, which would round to 0 and leave the slider stuck.
    if (slider.wholeNumbers) step = std::max(1.f, std::round(step));
    // On these sliders the value falls toward the right or the top, so the sign is turned.
    const bool reversed = slider.direction == Slider::Direction::RightToLeft ||
                          slider.direction == Slider::Direction::TopToBottom;
    slider.SetValue(slider.value() + step * static_cast<float>(reversed ? -steps : steps));
}

bool Focus::Submit() {
    Selectable* target = focused_.get();
    // Without a usable focus the press goes to the main button, so Enter or A works before
    // anything has been focused. The focus itself is not moved there.
    if (!target || !IsReachable(*target)) target = MainButton();
    if (!target) {
        // Nothing to press: show where the focus would start.
        Move(Direction::Down);
        return false;
    }
    // A slider has no press of its own; a tap at its middle would set it to half.
    if (dynamic_cast<Slider*>(target)) return true;
    Rect r;
    if (!ScreenRect(*target, r)) return false;
    const Vec2 c = Centre(r);
    EventSystem& events = EventSystem::current();
    // Both are queued and run when the EventSystem handles its queue, so the widget has not
    // reacted yet when this returns. Press and release share one point, so no drag can begin. With
    // multi-touch off the tap is ignored while a finger is down.
    events.PointerDown(kPointerId, c);
    events.PointerUp(kPointerId, c);
    return true;
}

void Focus::OnSample(const Sample& s, double age) {
    // Comes before the `enabled` test, so a touch hides the mark even while focus input is off.
    // focused_ stays, and the next arrow key goes on from there.
    if (s.kind == Sample::Kind::PointerDown) {
        shown_ = false;
        return;
    }
    if (!enabled) return;
    // While a text field takes typing, Space and Enter are the field's.
    const bool typing = EventSystem::current().selected() != nullptr;
    if (s.kind == Sample::Kind::KeyDown) {
        switch (static_cast<Pressed>(s.code)) {
            case Pressed::Up:
                return Move(Direction::Up);
            case Pressed::Down:
                return Move(Direction::Down);
            case Pressed::Left:
                return Move(Direction::Left);
            case Pressed::Right:
                return Move(Direction::Right);
            case Pressed::Space:
                // A screen that takes Space as a tap (the offset calibration) keeps it.
                if (EventSystem::current().hasKeyListeners()) return;
                [[fallthrough]];
            case Pressed::Enter:
                // A held key sends repeats, and pressing on each would trigger the button over and
                // over. The arrows do not test for repeats, so holding one keeps the focus moving.
                if (!typing && !s.repeat) {
                    shown_ = true;
                    Submit();
                }
                return;
            default:
                return;
        }
    }
    if (s.kind == Sample::Kind::PadDown) {
        switch (static_cast<PadButton>(s.code)) {
            case PadButton::DPadUp:
                return Move(Direction::Up);
            case PadButton::DPadDown:
                return Move(Direction::Down);
            case PadButton::DPadLeft:
                return Move(Direction::Left);
            case PadButton::DPadRight:
                return Move(Direction::Right);
            case PadButton::A:
                // Where a screen takes Space as a tap, the pad's A is one, as timely.
                if (EventSystem::current().hasKeyListeners()) {
                    // The age is passed along so the listener can place the tap at the moment it
                    // really happened.
                    EventSystem::current().KeyDown(Key::Space, static_cast<float>(age));
                    return;
                }
                shown_ = true;
                Submit();
                return;
            default:
                return;
        }
    }
    if (s.kind == Sample::Kind::PadMove &&
        (s.code == static_cast<int>(PadAxis::LeftX) || s.code == static_cast<int>(PadAxis::LeftY))) {
        const auto& in = input::Input::current();
        // A sample reports one axis, so both are read from the input state to tell which
        // dominates.
        const float x = in.Axis(PadAxis::LeftX), y = in.Axis(PadAxis::LeftY);
        int dir = -1;
        // The stronger axis decides, and a tie goes to the vertical one: (0.6, 0.3) is Right,
        // while (0.4, 0.4) stays below the tip and is no direction.
        if (std::max(std::fabs(x), std::fabs(y)) >= kStickTip)
            dir = std::fabs(x) > std::fabs(y) ? static_cast<int>(x > 0 ? Direction::Right : Direction::Left)
                                              : static_cast<int>(y > 0 ? Direction::Down : Direction::Up);
        // Only a change of direction moves at once, so wobbling while held does nothing extra.
        // Letting go gives -1, which stops StickRepeat; rolling to another direction moves
        // immediately and starts the delay again.
        if (dir != stickDirection_) {
            stickDirection_ = dir;
            stickSince_ = stickRepeated_ = s.time;
            if (dir >= 0) Move(static_cast<Direction>(dir));
        }
    }
}

// A stick held over keeps moving the focus, first after a pause, then at a steady pace.
void Focus::StickRepeat() {
    if (!enabled || stickDirection_ < 0) return;
    const double now = input::Input::current().now();
    // Tipped at 10.00, the stick repeats on the first frame from 10.40 and then about every 0.15
    // seconds. The last repeat is set to now, so a long frame yields one move, not a burst to
    // catch up.
    if (now - stickSince_ < kRepeatDelay || now - stickRepeated_ < kRepeatPace) return;
    stickRepeated_ = now;
    Move(static_cast<Direction>(stickDirection_));
}

}  // namespace engine
