/*
 * Input is queued as it is injected and delivered in order in the Input stage of the frame.
 * ProcessQueued takes each entry to Handle, which sends text and keys to the selection or the key
 * listeners and pointer events on to the down, move and up steps. Those find the topmost hit by
 * raycast, walk up its parents to an object with a matching handler, and run that object's
 * components through Execute. The pointers_ entry made by a press carries its press and drag
 * objects to the release, held as Refs because handlers may destroy objects in between.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <deque>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Focus.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Tests a component for one handler interface by dynamic_cast. A new PointerHandler value needs a
// case here and in Call, and a name in KindName; without the case here it would count as unhandled
// and nothing would receive it.
bool Implements(Component* c, PointerHandler kind) {
    switch (kind) {
        case PointerHandler::PointerDown:
            return dynamic_cast<IPointerDownHandler*>(c) != nullptr;
        case PointerHandler::PointerUp:
            return dynamic_cast<IPointerUpHandler*>(c) != nullptr;
        case PointerHandler::PointerClick:
            return dynamic_cast<IPointerClickHandler*>(c) != nullptr;
        case PointerHandler::BeginDrag:
            return dynamic_cast<IBeginDragHandler*>(c) != nullptr;
        case PointerHandler::Drag:
            return dynamic_cast<IDragHandler*>(c) != nullptr;
        case PointerHandler::EndDrag:
            return dynamic_cast<IEndDragHandler*>(c) != nullptr;
        case PointerHandler::Scroll:
            return dynamic_cast<IScrollHandler*>(c) != nullptr;
    }
    return false;
}

// Inactive or disabled components do not count, so the walk in GetEventHandler passes over a
// disabled button and can reach a handler further up.
bool Handles(GameObject* g, PointerHandler kind) {
    for (auto& c : g->components()) {
        if (c->isActiveAndEnabled() && Implements(c.get(), kind)) return true;
    }
    return false;
}

void Call(Component* c, PointerEventData& d, PointerHandler kind) {
    switch (kind) {
        case PointerHandler::PointerDown:
            if (auto* h = dynamic_cast<IPointerDownHandler*>(c)) h->OnPointerDown(d);
            break;
        case PointerHandler::PointerUp:
            if (auto* h = dynamic_cast<IPointerUpHandler*>(c)) h->OnPointerUp(d);
            break;
        case PointerHandler::PointerClick:
            if (auto* h = dynamic_cast<IPointerClickHandler*>(c)) h->OnPointerClick(d);
            break;
        case PointerHandler::BeginDrag:
            if (auto* h = dynamic_cast<IBeginDragHandler*>(c)) h->OnBeginDrag(d);
            break;
        case PointerHandler::Drag:
            if (auto* h = dynamic_cast<IDragHandler*>(c)) h->OnDrag(d);
            break;
        case PointerHandler::EndDrag:
            if (auto* h = dynamic_cast<IEndDragHandler*>(c)) h->OnEndDrag(d);
            break;
        case PointerHandler::Scroll:
            if (auto* h = dynamic_cast<IScrollHandler*>(c)) h->OnScroll(d);
            break;
    }
}

// The enum value is the index, so the names must stay in the order of PointerHandler: EndDrag is 5
// and gives "OnEndDrag". The result is only used to label a logged exception.
const char* KindName(PointerHandler kind) {
    static const char* names[] = {"OnPointerDown", "OnPointerUp", "OnPointerClick", "OnBeginDrag",
                                  "OnDrag",        "OnEndDrag",   "OnScroll"};
    return names[static_cast<int>(kind)];
}

}  // namespace

EventSystem& EventSystem::current() {
    // Creating Focus in here means asking for the event system is enough to have keys and pads
    // working too. Focus's constructor must not call EventSystem::current() itself, as that would
    // re-enter this initialisation; it only registers callbacks that ask for it later. The object
    // is never deleted, so the callbacks that capture it stay valid.
    static EventSystem* es = [] {
        auto* made = new EventSystem;
        Focus::current();  // the keys' and pads' side of the same input
        return made;
    }();
    return *es;
}

EventSystem::EventSystem() {
    pointers_.reserve(10);  // fingers down at once; a press then costs no allocation
    queue_.reserve(64);     // a frame's input, so queueing it costs none either
    Engine::Instance().AddHook(FrameStage::Input, "EventSystem", [this] { ProcessQueued(); });
    // The platform's pointer samples come through the input module, with how long ago a press
    // happened; keys and pads go on to the focus model from there.
    input::Input::current().AddListener([this](const input::Sample& s, double age) {
        switch (s.kind) {
            case input::Sample::Kind::PointerDown:
                PointerDown(s.code, s.position, static_cast<float>(age));
                break;
            case input::Sample::Kind::PointerMove:
                PointerMove(s.code, s.position, static_cast<float>(age));
                break;
            case input::Sample::Kind::PointerUp:
                PointerUp(s.code, s.position);
                break;
            default:
                break;
        }
    });
    // A fresh start of the game: no finger down, nothing queued, the default settings.
    OnStaticReset([this] {
        multiTouchEnabled = false;
        dragThreshold = 10;
        sendNavigationEvents = true;
        queue_.clear();
        pointers_.clear();
        primary_ = -1;
        processing_ = false;
    });
}

EventSystem::Queued EventSystem::Make(Queued::Kind kind, int id, Vec2 p) {
    Queued q;
    q.kind = kind;
    q.id = id;
    q.position = p;
    return q;
}
void EventSystem::PointerDown(int id, Vec2 p, float age) {
    Queued q = Make(Queued::Down, id, p);
    q.age = age;
    queue_.push_back(std::move(q));
}
void EventSystem::KeyDown(Key key, float age) {
    Queued q = Make(Queued::KeyPress, static_cast<int>(key), {});
    q.age = age;
    queue_.push_back(std::move(q));
}
int EventSystem::AddKeyListener(KeyListener listener) {
    // Ids count up from 1 and are not handed out twice, so removing with an old id cannot hit a
    // newer listener.
    keyListeners_.emplace_back(nextKeyListener_, std::move(listener));
    return nextKeyListener_++;
}
void EventSystem::RemoveKeyListener(int id) {
    std::erase_if(keyListeners_, [id](const auto& l) { return l.first == id; });
}
void EventSystem::PointerMove(int id, Vec2 p, float age) {
    Queued q = Make(Queued::Move, id, p);
    q.age = age;
    queue_.push_back(std::move(q));
}
void EventSystem::PointerUp(int id, Vec2 p) {
    queue_.push_back(Make(Queued::Up, id, p));
}
void EventSystem::Scroll(Vec2 p, Vec2 notches) {
    // The id 0 is a filler for wheel, text and edit key entries; Handle returns on those kinds
    // before it looks at pointer ids.
    Queued q = Make(Queued::Wheel, 0, p);
    q.notches = notches;
    queue_.push_back(std::move(q));
}
void EventSystem::TypeText(std::string utf8) {
    Queued q = Make(Queued::Text, 0, {});
    q.text = std::move(utf8);
    queue_.push_back(std::move(q));
}
void EventSystem::PressEditKey(EditKey key) {
    Queued q = Make(Queued::Key, 0, {});
    q.key = key;
    queue_.push_back(std::move(q));
}

// The first active, enabled text handler on the selected object itself, with no walk to parents.
// It is looked up for each entry, so a field that is hidden or disabled while selected simply
// stops receiving text.
ITextInputHandler* EventSystem::SelectedInput() const {
    GameObject* g = selected_.get();
    if (!g || !g->activeInHierarchy()) return nullptr;
    for (auto& c : g->components())
        if (auto* h = dynamic_cast<ITextInputHandler*>(c.get()); h && c->isActiveAndEnabled()) return h;
    return nullptr;
}

void EventSystem::SetSelected(GameObject* object) {
    if (object == selected_.get()) return;
    // The old handler has to be found before selected_ changes, since SelectedInput reads it.
    // OnDeselect runs last, so a handler that asks for selected() there already sees the new
    // object. A field that was inactive or disabled by then gets no OnDeselect.
    ITextInputHandler* before = SelectedInput();
    selected_ = Ref<GameObject>(object);
    if (before) before->OnDeselect();
}

void EventSystem::ProcessQueued() {
    // A handler may queue more (or call in here again); they are handled in this pass too, in
    // order. The list keeps its capacity, so steady input costs no allocation.
    if (processing_) return;
    processing_ = true;
    // The size is read again on each round, which is how entries queued by a handler join this
    // pass. A handler that queues a new event for every one it receives would therefore keep the
    // pass from ending.
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, because a handler that queues more input can make the vector reallocate and
        // leave a reference dangling.
        const Queued q = queue_[i];
        // Checked per entry, so a handler that switches input off also drops what is left of the
        // queue.
        if (sendNavigationEvents) Handle(q);
    }
    queue_.clear();
    processing_ = false;
}

void EventSystem::Handle(const Queued& q) {
    switch (q.kind) {
        case Queued::Wheel:
            HandleScroll(q.position, q.notches);
            return;
        case Queued::Text:
            if (ITextInputHandler* input = SelectedInput()) input->OnTextInput(q.text);
            return;
        case Queued::Key:
            if (ITextInputHandler* input = SelectedInput()) input->OnEditKey(q.key);
            return;
        case Queued::KeyPress: {
            // A listener may remove itself (or another) while the press is handed out.
            const auto listeners = keyListeners_;
            // The copy keeps the loop valid and the lookup skips a listener that an earlier one
            // has just removed. A listener added during this press is not in the copy and first
            // hears the next one.
            for (const auto& [id, listener] : listeners) {
                const bool alive = std::any_of(keyListeners_.begin(), keyListeners_.end(),
                                               [id = id](const auto& l) { return l.first == id; });
                if (alive) listener(static_cast<Key>(q.id), q.age);
            }
            return;
        }
        default:
            break;
    }
    // Example: finger 0 goes down and becomes primary_, then finger 1 goes down and is ignored.
    // Finger 1's moves and release are dropped because 1 != 0. If finger 0 lifts first, primary_
    // is -1 and finger 1 still counts for nothing until it is pressed anew.
    if (!multiTouchEnabled) {
        if (q.kind == Queued::Down) {
            if (primary_ != -1) return;
            primary_ = q.id;
        } else if (q.id != primary_) {
            return;
        }
    }
    switch (q.kind) {
        case Queued::Down:
            HandleDown(q.id, q.position, q.age);
            break;
        case Queued::Move:
            HandleMove(q.id, q.position, q.age);
            break;
        case Queued::Up:
            HandleUp(q.id, q.position);
            if (q.id == primary_) primary_ = -1;
            break;
        default:
            break;
    }
}

// The wheel needs no pressed pointer, so it builds event data of its own and leaves pointers_
// alone. Only the topmost hit and its parents are asked; a scroller that merely lies beneath
// another graphic is not reached.
void EventSystem::HandleScroll(Vec2 p, Vec2 notches) {
    std::vector<RaycastResult> hits;
    RaycastAll(p, hits);
    if (hits.empty()) return;
    PointerEventData d;
    d.position = p;
    d.scrollDelta = notches;
    d.pointerCurrentRaycast = hits.front();
    d.pointerEnter = hits.front().gameObject;
    ExecuteHierarchy(hits.front().gameObject, d, PointerHandler::Scroll);
}

// Does not empty `out`, so callers that take front() as the topmost hit must pass an empty vector.
// canvases_ is scratch, refilled on each call.
void EventSystem::RaycastAll(Vec2 screen, std::vector<RaycastResult>& out) const {
    Canvas::SortedRootCanvases(canvases_);
    for (Canvas* c : canvases_) {
        if (auto* r = c->GetComponent<GraphicRaycaster>()) r->Raycast(screen, out);
    }
}

// Takes the midpoint of two opposite corners, so (0,0) and (100,40) give (50,20), and converts it
// through the root canvas, climbing out of nested ones first. Without a RectTransform or a canvas
// the result is a default Vec2, which a caller cannot tell from a real point.
Vec2 EventSystem::ScreenPointOf(const GameObject& object) {
    auto* rt = dynamic_cast<RectTransform*>(object.transform());
    auto* canvas = object.GetComponentInParent<Canvas>();
    if (!rt || !canvas) return {};
    while (!canvas->isRootCanvas()) canvas = canvas->gameObject()->parent()->GetComponentInParent<Canvas>();
    auto c = rt->GetWorldCorners();
    Vec3 centre = (c[0] + c[2]) * 0.5f;
    return canvas->CanvasToScreenPoint(centre);
}

// Runs on the target alone; finding the right object up the hierarchy is GetEventHandler's part.
// The snapshots are shared by all calls, which relies on the main thread being the only caller.
bool EventSystem::Execute(GameObject* target, PointerEventData& data, PointerHandler kind) {
    if (!target) return false;
    Ref<GameObject> alive(target);
    // Handlers run on a snapshot of the target's components (they may add or destroy some). The
    // snapshots are kept, one per nesting level (a handler may forward the event on), so a drag
    // costs no allocation once the first ones have grown. A deque, because a deeper level added
    // while an outer one is being walked must not move the outer one.
    static std::deque<std::vector<Ref<Component>>> snapshots;
    static size_t depth = 0;
    if (snapshots.size() <= depth) snapshots.resize(depth + 1);
    std::vector<Ref<Component>>& comps = snapshots[depth];
    comps.clear();
    for (auto& c : target->components()) comps.emplace_back(c.get());
    // Lowers the depth again on every way out, so the next event reuses this level's snapshot.
    struct Nest {
        size_t& d;
        ~Nest() { --d; }
    } nest{++depth};
    bool handled = false;
    for (size_t i = 0; i < comps.size(); ++i) {
        Ref<Component>& ref = comps[i];
        Component* c = ref.get();
        // Judged just before each call, so a component that an earlier handler destroyed or
        // disabled is skipped.
        if (!c || !c->isActiveAndEnabled() || !Implements(c, kind)) continue;
        // Set before the call: a handler that throws still counts as having handled the event, and
        // the components after it still get their turn.
        handled = true;
        try {
            Call(c, data, kind);
        } catch (...) {
            Engine::LogException(c, KindName(kind), std::current_exception());
        }
        // A handler may destroy the target itself; the remaining components are then left alone.
        if (!alive) break;
    }
    comps.clear();  // no handle outlives the event
    return handled;
}

GameObject* EventSystem::GetEventHandler(GameObject* start, PointerHandler kind) {
    for (GameObject* g = start; g; g = g->parent()) {
        if (Handles(g, kind)) return g;
    }
    return nullptr;
}

GameObject* EventSystem::ExecuteHierarchy(GameObject* start, PointerEventData& data, PointerHandler kind) {
    GameObject* h = GetEventHandler(start, kind);
    if (h) Execute(h, data, kind);
    return h;
}

std::vector<std::pair<int, EventSystem::Pointer>>::iterator EventSystem::FindPointer(int id) {
    return std::find_if(pointers_.begin(), pointers_.end(), [id](const auto& p) { return p.first == id; });
}

bool EventSystem::IsPointerDown(int pointerId) const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [pointerId](const auto& p) { return p.first == pointerId; });
}

// The event data carries raw pointers, and their objects may be destroyed between two events.
// Reading them again from the Refs turns a destroyed object into null, so this belongs before the
// data goes to handlers.
void EventSystem::Refresh(Pointer& ptr) {
    ptr.data.pointerPress = ptr.press.get();
    ptr.data.pointerDrag = ptr.drag.get();
}

void EventSystem::HandleDown(int id, Vec2 p, float age) {
    auto it = FindPointer(id);
    if (it == pointers_.end()) it = pointers_.emplace(pointers_.end(), id, Pointer{});
    Pointer& ptr = it->second;
    // A second press of an id that was not released starts from a clean state; the earlier press
    // gets no release, click or drag end.
    ptr = Pointer{};
    auto& d = ptr.data;
    d.pointerId = id;
    d.position = d.pressPosition = p;
    d.clickTime = Time::unscaledTime();
    d.pressAge = age;
    d.eligibleForClick = true;
    std::vector<RaycastResult>& hits = hits_;
    hits.clear();
    RaycastAll(p, hits);
    if (!hits.empty()) d.pointerCurrentRaycast = d.pointerPressRaycast = hits.front();
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
    d.pointerEnter = hit;
    // A press elsewhere drops the selection; the input field pressed selects itself below.
    if (selected_ && (!hit || !hit->transform()->IsChildOf(selected_->transform()))) SetSelected(nullptr);
    // A press on nothing keeps its entry: IsPointerDown reports it until the release, while press
    // and drag stay null and no handler runs.
    if (!hit) return;
    Ref<GameObject> hitRef(hit);
    GameObject* down = ExecuteHierarchy(hit, d, PointerHandler::PointerDown);
    // The press handler may have destroyed what was hit, and the lookups below walk up from it.
    // The pointer then stays down with no press or drag object.
    if (!hitRef) return;
    GameObject* click = GetEventHandler(hit, PointerHandler::PointerClick);
    // The object that took the press wins over the click handler, and HandleUp compares this with
    // the click handler under the release. If a label handles the press and its parent button the
    // click, press is the label, so the button gets no click.
    ptr.press = Ref<GameObject>(down ? down : click);
    ptr.drag = Ref<GameObject>(GetEventHandler(hit, PointerHandler::Drag));
    Refresh(ptr);
}

// Moves of a pointer that is not down are dropped, so there is no hovering. The delta must be
// taken before the position is overwritten: from (100,100) to (104,103) it is (4,3).
void EventSystem::HandleMove(int id, Vec2 p, float age) {
    auto it = FindPointer(id);
    if (it == pointers_.end()) return;
    Pointer& ptr = it->second;
    auto& d = ptr.data;
    d.moveAge = age;
    d.delta = p - d.position;
    d.position = p;
    Refresh(ptr);
    GameObject* drag = ptr.drag.get();
    if (!drag) return;
    // Measured in a straight line from the press, so slow small moves add up. With a threshold of
    // 10, a press at (100,100) becomes a drag at (106,108). From then on the release cannot count
    // as a click, even if the pointer comes back.
    if (!d.dragging && (p - d.pressPosition).Length() >= dragThreshold) {
        d.dragging = true;
        d.eligibleForClick = false;
        // The drag starts where the finger first went down, so nothing of the move is lost.
        Vec2 now = d.position;
        Vec2 step = d.delta;
        d.position = d.pressPosition;
        d.delta = {};
        // Only the object that receives the drag may get its beginning; a BeginDrag handler
        // further up is not called. An object without one still gets the Drag events.
        if (GameObject* begin = GetEventHandler(drag, PointerHandler::BeginDrag); begin == drag) {
            Execute(drag, d, PointerHandler::BeginDrag);
        }
        d.position = now;
        d.delta = step;
        // The begin handler may have destroyed the drag object, which would leave `drag` dangling
        // for the call below.
        if (!ptr.drag) return;
    }
    if (d.dragging) Execute(drag, d, PointerHandler::Drag);
}

void EventSystem::HandleUp(int id, Vec2 p) {
    auto it = FindPointer(id);
    if (it == pointers_.end()) return;
    // A release at a new point first counts as a move there, so a drag reaches its final position
    // and a jump past the threshold still cancels the click.
    if (!(it->second.data.position == p)) {
        HandleMove(id, p);
        it = FindPointer(id);
    }
    // The state is copied and the entry erased before the release handlers run, so IsPointerDown
    // is already false for them.
    Pointer ptr = it->second;
    pointers_.erase(it);
    auto& d = ptr.data;
    Refresh(ptr);
    if (GameObject* press = ptr.press.get()) Execute(press, d, PointerHandler::PointerUp);
    std::vector<RaycastResult>& hits = hits_;
    hits.clear();
    // The hit is looked up after OnPointerUp has run, so a handler that hides or moves something
    // there affects whether a click follows.
    RaycastAll(p, hits);
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
    if (!hits.empty()) d.pointerCurrentRaycast = hits.front();
    Refresh(ptr);
    GameObject* press = ptr.press.get();
    // A click needs no drag since the press, and the click handler found from the release point
    // must be the object that took the press. Letting go beside the button, or over another one,
    // gives none.
    if (press && d.eligibleForClick && hit && GetEventHandler(hit, PointerHandler::PointerClick) == press) {
        d.clickCount = 1;
        Execute(press, d, PointerHandler::PointerClick);
    }
    Refresh(ptr);
    // The end of the drag comes after the release and any click, and is skipped if the drag object
    // is gone.
    if (d.dragging && ptr.drag) Execute(ptr.drag.get(), d, PointerHandler::EndDrag);
}

}  // namespace engine
