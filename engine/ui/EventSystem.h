// Pointer input for the UI: presses, releases, clicks and drags, routed to whatever the pointer
// hits. One process-wide instance (EventSystem::current()); it runs in the Input stage of every
// frame. Real input (the SDL frontend), the autoplay bot and tests all inject pointers through the
// same calls, so they take the same path. Main thread only.
//
// Developer guide, for building screens:
//  - A widget reacts to the pointer by implementing the handler interfaces below on a component
//    (Button implements IPointerClickHandler; a list implements the drag trio). Handlers are found
//    by walking up from the hit object: the first object with a component for that kind gets it.
//  - Hits come from graphics (Image, Text) with raycastTarget set, under a canvas that has an
//    enabled GraphicRaycaster, not inside a CanvasGroup with blocksRaycasts off. Canvases are tried
//    by sorting order, highest first ("Canvas_High" above "Canvas"); within a canvas, what is drawn
//    later (later sibling, deeper child) is hit first. A press only reaches the topmost hit.
//  - A click is a press and a release on the same handler with no drag in between. A drag begins
//    once the pointer moved `dragThreshold` pixels from the press; the drag handler is found from
//    the pressed object, so a button inside a scrolling list still lets the list scroll.
//  - Inject input with PointerDown/PointerMove/PointerUp (screen pixels, origin lower-left, one id
//    per finger); it is handled in the next frame's Input stage. ScreenPointOf converts a UI
//    object's centre to a screen point. tests/support/Pointer.h wraps this: Tap("Canvas/.../btn").
//  - A press may say how long ago it really happened (the platform's event time); handlers read
//    it as `pressAge` when timing matters more than a frame (tapping along with a click track).
//  - Keys that act as a tap (space) go to key listeners, in order with the pointer events.
//  - With multiTouchEnabled off (the default) only the first finger down counts until it lifts.
//  - RaycastAll answers "what is under this point" in hit order; Execute runs one handler kind on a
//    chosen object (what forwarding an event to the widget beneath needs).
//  - The mouse wheel (Scroll) goes to the first IScrollHandler up from what is under the pointer.
//  - Typed text and editing keys go to the selected object (SetSelected; an input field selects
//    itself when pressed, and a press anywhere else drops the selection).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/GraphicRaycaster.h"

namespace engine {

class Canvas;

class PointerEventData {
public:
    int pointerId = 0;
    Vec2 position{};  // screen pixels, origin lower-left
    Vec2 delta{};     // movement since the last event of this pointer
    Vec2 pressPosition{};
    float clickTime = 0;  // unscaled time of the press
    float pressAge = 0;   // seconds the press happened before it was handed to the event system
    float moveAge = 0;    // the same for the move being handled (a drag judged at its own moment)
    int clickCount = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    GameObject* pointerPress = nullptr;  // the object that took the press (handler of down or click)
    GameObject* pointerDrag = nullptr;   // the object that handles the drag
    GameObject* pointerEnter = nullptr;  // the topmost hit under the pointer
    Vec2 scrollDelta{};                  // wheel notches: +y away from the player, +x to the right

    void Use() { used = true; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// Keys that edit text rather than type it.
enum class EditKey { Backspace, Enter };

// The selected object's side of typing: text as it is typed (UTF-8) and editing keys.
class ITextInputHandler {
public:
    virtual ~ITextInputHandler() = default;
    virtual void OnTextInput(const std::string& utf8) = 0;
    virtual void OnEditKey(EditKey key) = 0;
    // The selection moved elsewhere.
    virtual void OnDeselect() {}
};

enum class PointerHandler : int { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Scroll };

enum class Key { Space };

class EventSystem {
public:
    static EventSystem& current();

    bool multiTouchEnabled = false;
    float dragThreshold = 10;  // pixels
    // Input can be switched off wholesale (a frozen screen); queued events are then dropped.
    bool sendNavigationEvents = true;

    // Pointer injection: queued now, handled in the next Input stage, in order. `age`: how long
    // before this call the press (or move) happened, when the platform knows it.
    void PointerDown(int pointerId, Vec2 screen, float age = 0);
    void PointerMove(int pointerId, Vec2 screen, float age = 0);
    void PointerUp(int pointerId, Vec2 screen);
    // A key press, queued and handled like the pointer events; it goes to every key listener.
    void KeyDown(Key key, float age = 0);
    using KeyListener = std::function<void(Key key, float age)>;
    int AddKeyListener(KeyListener listener);
    void RemoveKeyListener(int id);
    // Whether a screen listens for key taps now (the offset calibration takes Space as a tap).
    bool hasKeyListeners() const { return !keyListeners_.empty(); }

    // The wheel turned by `notches` with the pointer at `screen`.
    void Scroll(Vec2 screen, Vec2 notches);
    // Text typed and editing keys, for the selected object.
    void TypeText(std::string utf8);
    void PressEditKey(EditKey key);
    GameObject* selected() const { return selected_.get(); }
    void SetSelected(GameObject* object);
    // Handles queued events now (tests that want no frame in between).
    void ProcessQueued();
    bool IsPointerDown(int pointerId) const;

    // Everything under the screen point, in hit order (topmost canvas, topmost graphic first).
    void RaycastAll(Vec2 screen, std::vector<RaycastResult>& out) const;
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const {
        RaycastAll(data.position, out);
    }
    // The screen point at the centre of a UI object's rectangle (through its canvas).
    static Vec2 ScreenPointOf(const GameObject& object);

    // Runs `kind` on the active, enabled components of `target` itself; true when one handled it.
    static bool Execute(GameObject* target, PointerEventData& data, PointerHandler kind);
    // The first object from `start` up that handles `kind`, or null.
    static GameObject* GetEventHandler(GameObject* start, PointerHandler kind);
    // Execute on that object; returns it (or null when nobody handles the kind).
    static GameObject* ExecuteHierarchy(GameObject* start, PointerEventData& data, PointerHandler kind);

private:
    EventSystem();
    struct Queued {
        enum Kind { Down, Move, Up, Wheel, Text, Key, KeyPress } kind = Down;
        int id = 0;  // the pointer, or the engine::Key of a KeyPress
        Vec2 position{};
        Vec2 notches{};
        std::string text;
        EditKey key = EditKey::Enter;
        float age = 0;  // of a press or a move
    };
    struct Pointer {
        PointerEventData data;
        Ref<GameObject> press, drag;
    };
    static Queued Make(Queued::Kind kind, int id, Vec2 p);
    void Handle(const Queued& q);
    void HandleDown(int id, Vec2 p, float age);
    void HandleMove(int id, Vec2 p, float age = 0);
    void HandleUp(int id, Vec2 p);
    void HandleScroll(Vec2 p, Vec2 notches);
    ITextInputHandler* SelectedInput() const;
    void Refresh(Pointer& ptr);
    std::vector<std::pair<int, Pointer>>::iterator FindPointer(int id);

    std::vector<Queued> queue_;
    bool processing_ = false;
    std::vector<std::pair<int, KeyListener>> keyListeners_;
    int nextKeyListener_ = 1;
    // Scratch of the raycasts of presses and releases, kept so they cost no allocation.
    mutable std::vector<Canvas*> canvases_;
    std::vector<RaycastResult> hits_;
    // Pressed pointers by id, a handful at most.
    std::vector<std::pair<int, Pointer>> pointers_;
    int primary_ = -1;  // the finger that counts while multi-touch is off
    Ref<GameObject> selected_;
};

}  // namespace engine
