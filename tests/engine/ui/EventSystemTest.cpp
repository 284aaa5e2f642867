/*
 * These tests pin down how the event system turns taps, drags and timed input samples into handler
 * calls. Small components note the calls they get, usually as strings in a log owned by the test,
 * so the order across several objects can be compared in one go. The fixture gives each test a
 * canvas at order 0 and another at order 10. Events enter by simulated taps and drags, by samples
 * pushed into the input module, by direct pointer calls, or by running a handler kind on a chosen
 * object.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

// Records every handler call with its name.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Points at a vector owned by the test. The handlers use it unchecked, so it must be set
    // before the first event arrives.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void OnPointerDown(PointerEventData& d) override {
        log->push_back(tag + ":down");
        pressAge = d.pressAge;
    }
    void OnPointerUp(PointerEventData&) override { log->push_back(tag + ":up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back(tag + ":click"); }
    void OnBeginDrag(PointerEventData&) override { log->push_back(tag + ":begin"); }
    void OnDrag(PointerEventData& d) override {
        log->push_back(tag + ":drag");
        lastDelta = d.delta;
        // One entry per drag call, in order, so a test can see how many moves arrived as well as
        // the age of each.
        moveAges.push_back(d.moveAge);
    }
    void OnEndDrag(PointerEventData&) override { log->push_back(tag + ":end"); }
    Vec2 lastDelta{};
    // Negative until a press arrives, which no real age is, so a handler that never ran cannot
    // pass for a press of age zero.
    float pressAge = -1;
    std::vector<float> moveAges;
};

// A press-and-click-only handler, the way a button inside a scrolling list is.
class ClickOnly : public Component, public IPointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Only the drag trio, the way a scrolling list is.
class DragOnly : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    std::vector<std::string>* log = nullptr;
    void OnBeginDrag(PointerEventData&) override { log->push_back("list:begin"); }
    void OnDrag(PointerEventData&) override { log->push_back("list:drag"); }
    void OnEndDrag(PointerEventData&) override { log->push_back("list:end"); }
};

// Passes a click on to another object from inside its own handler, as a layer hands a press to
// what lies beneath it.
class Forwarder : public Component, public IPointerClickHandler {
public:
    std::vector<std::string>* log = nullptr;
    std::string tag;
    GameObject* next = nullptr;
    void OnPointerClick(PointerEventData& d) override {
        log->push_back(tag + ":click");
        // The nested call finishes before this handler returns, so whatever the next object logs
        // comes ahead of this object's later handlers.
        if (next) EventSystem::Execute(next, d, PointerHandler::PointerClick);
    }
};

// Widgets made without an offset lie under this point, so tests stack them here and let order or
// nesting decide who is hit.
const Vec2 kCentre{540, 960};

}  // namespace

class EventSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        low = MakeCanvas("Canvas", 0);
        high = MakeCanvas("Canvas_High", 10);
    }
    GameObject* low = nullptr;
    GameObject* high = nullptr;
};

TEST_F(EventSystemTest, HigherCanvasTakesThePressAndPassesItWhenSwitchedOff) {
    int lowClicks = 0, highClicks = 0;
    MakeButton("lowBtn", low, {200, 200}, {}, &lowClicks);
    MakeButton("highBtn", high, {200, 200}, {}, &highClicks);

    TapAt(kCentre);
    EXPECT_EQ(highClicks, 1);
    EXPECT_EQ(lowClicks, 0);

    struct Case {
        const char* what;
        std::function<void(bool)> passThrough;
    };
    // Each entry is a switch: true makes the upper button let presses through, false undoes it.
    // The undo matters because the cases share one scene, and one left on would make the next case
    // pass for the wrong reason.
    std::vector<Case> cases = {
        {"disabled raycaster", [&](bool on) { high->GetComponent<GraphicRaycaster>()->SetEnabled(!on); }},
        {"canvas group that does not block",
         [&](bool on) {
             // The group is added on the first call and found again on the second, so the undo
             // changes the same component.
             auto* g = high->GetComponent<CanvasGroup>();
             if (!g) g = high->AddComponent<CanvasGroup>();
             g->blocksRaycasts = !on;
         }},
        {"graphic not a raycast target",
         [&](bool on) {
             GameObject::Find("Canvas_High/highBtn")->GetComponent<Image>()->raycastTarget = !on;
         }},
        {"inactive object",
         [&](bool on) {
             // Reached through the canvas, which stays active, so switching the button back on
             // does not depend on looking up an inactive object by name.
             GameObject::Find("Canvas_High")->transform()->GetChild(0)->gameObject()->SetActive(!on);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        lowClicks = highClicks = 0;
        c.passThrough(true);
        TapAt(kCentre);
        EXPECT_EQ(lowClicks, 1);
        EXPECT_EQ(highClicks, 0);
        // The second tap shows the block is really lifted: the upper count, zero until now, goes
        // to 1.
        c.passThrough(false);
        TapAt(kCentre);
        EXPECT_EQ(highClicks, 1);
    }
}

// The higher canvas comes first, then within the lower one the child before the parent it is drawn
// over. The fourth image is 50 wide and 400 off centre on both axes, so it must not be listed.
TEST_F(EventSystemTest, RaycastAllListsHitsTopmostFirstAcrossCanvases) {
    auto* back = MakeImage("back", low, {500, 500});
    auto* front = MakeImage("front", back->gameObject(), {100, 100});
    auto* pop = MakeImage("pop", high, {300, 300});
    MakeImage("elsewhere", high, {50, 50}, {400, 400});
    std::vector<RaycastResult> hits;
    EventSystem::current().RaycastAll(kCentre, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject, pop->gameObject());
    EXPECT_EQ(hits[1].gameObject, front->gameObject());
    EXPECT_EQ(hits[2].gameObject, back->gameObject());
}

TEST_F(EventSystemTest, ClickIsDownUpClickAndADragIsNoClick) {
    std::vector<std::string> log;
    auto* img = MakeImage("target", low, {600, 600});
    auto* r = img->gameObject()->AddComponent<Recorder>();
    r->log = &log;
    r->tag = "t";

    TapAt(kCentre);
    EXPECT_EQ(log, (std::vector<std::string>{"t:down", "t:up", "t:click"}));

    log.clear();
    // 100 units in 4 steps gives four drag calls of 25 each. The first move past the threshold
    // raises both begin and drag, and the release raises up before end, with no click.
    Drag(kCentre, kCentre + Vec2{0, 100}, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"t:down", "t:begin", "t:drag", "t:drag", "t:drag", "t:drag",
                                             "t:up", "t:end"}));
    EXPECT_EQ(r->lastDelta, (Vec2{0, 25}));

    // Under the drag threshold a wobble is still a click.
    log.clear();
    Drag(kCentre, kCentre + Vec2{5, 0}, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"t:down", "t:up", "t:click"}));
}

// The platform's samples carry when they happened: a press and every move of a drag reach their
// handlers with how long before the frame took them they happened, so a drag's aim is judged at
// its own moment, not the frame's.
TEST_F(EventSystemTest, APressAndTheMovesOfADragCarryTheirOwnAges) {
    std::vector<std::string> log;
    auto* img = MakeImage("target", low, {600, 600});
    auto* r = img->gameObject()->AddComponent<Recorder>();
    r->log = &log;
    r->tag = "t";
    using engine::input::Sample;
    EventSystem::current();  // listening to the input module
    auto& in = engine::input::Input::current();
    const double now = 100;
    // The age is the time passed to Push minus the sample's own: 100 - 99.970 = 0.030. Both moves
    // are taken in one frame yet must arrive as two drag calls, not merged into the latest.
    in.Push({Sample::Kind::PointerDown, now - 0.030, 0, 0, kCentre}, now);
    in.Push({Sample::Kind::PointerMove, now - 0.020, 0, 0, kCentre + Vec2{0, 40}}, now);
    in.Push({Sample::Kind::PointerMove, now - 0.004, 0, 0, kCentre + Vec2{0, 80}}, now);
    StepFrames(1);
    EXPECT_NEAR(r->pressAge, 0.030f, 1e-5);
    ASSERT_EQ(r->moveAges.size(), 2u);
    EXPECT_NEAR(r->moveAges[0], 0.020f, 1e-5);
    EXPECT_NEAR(r->moveAges[1], 0.004f, 1e-5);
    // Releases the pointer so the drag is not left open when the test ends.
    in.Push({Sample::Kind::PointerUp, now + 0.01, 0, 0, kCentre + Vec2{0, 80}}, now + 0.01);
    StepFrames(1);
}

TEST_F(EventSystemTest, DragGoesToTheAncestorThatHandlesItWhileTheClickStaysWithTheChild) {
    std::vector<std::string> log;
    auto* list = MakeImage("list", low, {800, 800});
    list->gameObject()->AddComponent<DragOnly>()->log = &log;
    auto* item = MakeImage("item", list->gameObject(), {200, 200});
    auto* click = item->gameObject()->AddComponent<ClickOnly>();

    TapAt(kCentre);
    EXPECT_EQ(click->clicks, 1);
    EXPECT_TRUE(log.empty());

    log.clear();
    // The press starts on the item, which has no drag handler, so the drag calls go to its parent.
    // The click count staying at 1 shows that the drag did not also click the item.
    Drag(kCentre, kCentre + Vec2{0, 200}, 2);
    EXPECT_EQ(click->clicks, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "list:drag"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "list:end"), 1);
}

TEST_F(EventSystemTest, SecondFingerIsIgnoredUnlessMultiTouchIsOn) {
    int clicks = 0;
    MakeButton("b", low, {100, 100}, {}, &clicks);
    auto& es = EventSystem::current();
    // Finger 0 lands in the corner, away from the button, and is held while finger 1 taps the
    // button. A click can therefore come only from the second finger. Both are lifted, so the next
    // run starts with none down.
    auto twoFingers = [&] {
        es.PointerDown(0, {0, 0});
        es.PointerDown(1, kCentre);
        es.PointerUp(1, kCentre);
        es.PointerUp(0, {0, 0});
        StepFrames(1);
    };
    twoFingers();
    EXPECT_EQ(clicks, 0);
    es.multiTouchEnabled = true;
    twoFingers();
    EXPECT_EQ(clicks, 1);
}

// Execute looks at the given object alone and returns false when nothing there handles the event.
// ExecuteHierarchy climbs from the same child and returns the object that took it, here the
// parent.
TEST_F(EventSystemTest, ExecuteRunsOneKindOnTheChosenObjectOnly) {
    std::vector<std::string> log;
    auto* parent = MakeImage("p", low, {100, 100});
    auto* pr = parent->gameObject()->AddComponent<Recorder>();
    pr->log = &log;
    pr->tag = "p";
    auto* child = MakeRect("c", parent->gameObject(), {10, 10});
    PointerEventData data;
    EXPECT_FALSE(EventSystem::Execute(child, data, PointerHandler::PointerClick));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(EventSystem::ExecuteHierarchy(child, data, PointerHandler::PointerDown), parent->gameObject());
    EXPECT_EQ(log, (std::vector<std::string>{"p:down"}));
}

// Each object forwards to the next from inside its first handler, three deep, and each has a
// second handler after the first: every one runs once, in order, the outer ones after the
// forwarding returns.
TEST_F(EventSystemTest, AHandlerForwardingTheEventOnLeavesItsOwnObjectsOtherHandlersToRun) {
    std::vector<std::string> log;
    std::vector<GameObject*> objects;
    for (const char* name : {"a", "b", "c"}) objects.push_back(MakeRect(name, low, {10, 10}));
    for (size_t i = 0; i < objects.size(); ++i) {
        auto* f = objects[i]->AddComponent<Forwarder>();
        f->log = &log;
        f->tag = objects[i]->name();
        // The last object has no next, which ends the chain.
        f->next = i + 1 < objects.size() ? objects[i + 1] : nullptr;
        // Added after the forwarder, so it runs second. Its entry appears only if the loop over
        // this object's handlers survives the nested call.
        auto* after = objects[i]->AddComponent<Recorder>();
        after->log = &log;
        after->tag = objects[i]->name() + "2";
    }
    PointerEventData data;
    EXPECT_TRUE(EventSystem::Execute(objects[0], data, PointerHandler::PointerClick));
    EXPECT_EQ(
        log, (std::vector<std::string>{"a:click", "b:click", "c:click", "c2:click", "b2:click", "a2:click"}));
}

TEST_F(EventSystemTest, ButtonInANonInteractableGroupDoesNotClick) {
    int clicks = 0;
    auto* b = MakeButton("b", low, {100, 100}, {}, &clicks);
    low->AddComponent<CanvasGroup>()->interactable = false;
    TapAt(kCentre);
    EXPECT_EQ(clicks, 0);
    // The group is opened again before the button's own flag is cleared, so each of the two blocks
    // is tested alone. The last tap, with both lifted, shows the button still works.
    low->GetComponent<CanvasGroup>()->interactable = true;
    b->interactable = false;
    TapAt(kCentre);
    EXPECT_EQ(clicks, 0);
    b->interactable = true;
    TapAt(kCentre);
    EXPECT_EQ(clicks, 1);
}
