// The focus model: the keys and a pad move among the widgets a press could reach, confirm presses
// them through the same path as a tap, and what a pop-up or the window's edge hides is skipped.
#include "engine/ui/Focus.h"

#include "engine/assets/Template.h"
#include "engine/input/Input.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;
using input::Sample;

namespace {

class FocusTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        EventSystem::current();  // the focus listens from the first use of the event system
        canvas = MakeCanvas("Canvas", 0);
    }
    double now = 1;
    void Key(input::Key key, bool repeat = false) {
        now += 0.01;
        input::Input::current().Push({Sample::Kind::KeyDown, now, static_cast<int>(key), 0, {}, repeat}, now);
        input::Input::current().Push({Sample::Kind::KeyUp, now, static_cast<int>(key)}, now);
    }
    void Pad(input::PadButton b) {
        now += 0.01;
        input::Input::current().Push({Sample::Kind::PadDown, now, static_cast<int>(b)}, now);
        input::Input::current().Push({Sample::Kind::PadUp, now, static_cast<int>(b)}, now);
    }
    std::string Focused() const {
        Selectable* f = Focus::current().focused();
        return f ? f->gameObject()->name() : "(none)";
    }
    GameObject* canvas = nullptr;
};

}  // namespace

// A grid of three rows of two: arrows and the d-pad go to the nearest button that way, and stop
// at the edge of what there is.
TEST_F(FocusTest, ArrowsAndTheDPadMoveToTheNearestButtonThatWay) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            MakeButton("b" + std::to_string(row) + std::to_string(col), canvas, {300, 150},
                       {col == 0 ? -250.f : 250.f, 400.f - 400.f * static_cast<float>(row)}, nullptr);
    Key(input::Key::Down);  // the first press finds a place to start: nearest the middle
    EXPECT_EQ(Focused(), "b10");
    EXPECT_TRUE(Focus::current().shown());
    struct Step {
        input::Key key;
        const char* then;
    };
    for (const Step& s :
         {Step{input::Key::Right, "b11"}, Step{input::Key::Right, "b11"}, Step{input::Key::Up, "b01"},
          Step{input::Key::Up, "b01"}, Step{input::Key::Left, "b00"}, Step{input::Key::Down, "b10"},
          Step{input::Key::Down, "b20"}}) {
        Key(s.key);
        EXPECT_EQ(Focused(), s.then);
    }
    Pad(input::PadButton::DPadUp);
    EXPECT_EQ(Focused(), "b10");
    Pad(input::PadButton::DPadRight);
    EXPECT_EQ(Focused(), "b11");
}

// Confirm taps the focused button at its centre (its listeners and anything over it hear a
// tap); with nothing focused it taps the screen's main button; in a text field Space and Enter
// are the field's.
TEST_F(FocusTest, ConfirmTapsTheFocusedButtonOrTheMainOne) {
    int left = 0, main = 0;
    MakeButton("left", canvas, {300, 150}, {-300, 0}, &left);
    Button* mainButton = MakeButton("main", canvas, {300, 150}, {300, 0}, &main);
    mainButton->mainButton = true;
    Key(input::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(main, 1) << "nothing focused: the main button";
    EXPECT_EQ(Focused(), "(none)");
    Key(input::Key::Left);  // starts on the main button
    Key(input::Key::Left);
    EXPECT_EQ(Focused(), "left");
    Key(input::Key::Space);
    Pad(input::PadButton::A);
    StepFrames(1);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(main, 1);
    // Held down, a key repeats: arrows keep moving, but a held confirm is one press.
    Key(input::Key::Enter, true);
    StepFrames(1);
    EXPECT_EQ(left, 2);
    // A screen taking Space as a tap keeps it; Enter still confirms.
    int taps = 0;
    const int listener = EventSystem::current().AddKeyListener([&](engine::Key, float) { ++taps; });
    EventSystem::current().KeyDown(engine::Key::Space);
    Key(input::Key::Space);
    StepFrames(1);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(left, 2);
    Key(input::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(left, 3);
    EventSystem::current().RemoveKeyListener(listener);
    // A text field taking typing keeps its keys.
    EventSystem::current().SetSelected(canvas);
    Key(input::Key::Space);
    StepFrames(1);
    EXPECT_EQ(left, 3);
    EventSystem::current().SetSelected(nullptr);
}

// Where a screen takes Space as a tap, the pad's A is that tap, with the moment it happened, and
// presses nothing; without such a screen it presses again. Arrows end a text field's edit, so
// Enter then presses the widget they chose.
TEST_F(FocusTest, ThePadsAIsATapWhereSpaceIsAndArrowsEndAnEdit) {
    int left = 0, right = 0;
    MakeButton("left", canvas, {300, 150}, {-300, 0}, &left);
    MakeButton("right", canvas, {300, 150}, {300, 0}, &right);
    Key(input::Key::Left);
    ASSERT_EQ(Focused(), "left");
    std::vector<float> ages;
    const int listener = EventSystem::current().AddKeyListener([&](engine::Key key, float age) {
        if (key == engine::Key::Space) ages.push_back(age);
    });
    now += 1;
    input::Input::current().Push({Sample::Kind::PadDown, now - 0.05, static_cast<int>(input::PadButton::A)},
                                 now);
    input::Input::current().Push({Sample::Kind::PadUp, now, static_cast<int>(input::PadButton::A)}, now);
    StepFrames(1);
    ASSERT_EQ(ages.size(), 1u);
    EXPECT_NEAR(ages[0], 0.05f, 1e-4f) << "the tap keeps when it happened";
    EXPECT_EQ(left, 0) << "the tap pressed nothing";
    EventSystem::current().RemoveKeyListener(listener);
    Pad(input::PadButton::A);
    StepFrames(1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(ages.size(), 1u);

    EventSystem::current().SetSelected(canvas);  // a text field takes typing
    Key(input::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(left, 1) << "Enter is the field's";
    Key(input::Key::Right);
    EXPECT_EQ(Focused(), "right");
    EXPECT_EQ(EventSystem::current().selected(), nullptr) << "the arrows ended the edit";
    Key(input::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(right, 1);
}

// What a press could not reach is not focused either: a button under a pop-up's veil, one off
// the window, one switched off. Opening a pop-up moves the next key into it.
TEST_F(FocusTest, OnlyWhatAPressCouldReachIsFocused) {
    MakeButton("under", canvas, {300, 150}, {0, 0}, nullptr);
    MakeButton("off", canvas, {300, 150}, {0, 2000}, nullptr);
    Button* dead = MakeButton("dead", canvas, {300, 150}, {0, -400}, nullptr);
    dead->interactable = false;
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "under");
    Key(input::Key::Up);
    EXPECT_EQ(Focused(), "under") << "nothing reachable above";
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "under") << "the switched-off button is passed over";

    GameObject* high = MakeCanvas("Canvas_High", 10);
    auto* veil = MakeImage("veil", high, {0, 0});
    veil->rectTransform()->SetAnchors({0, 0}, {1, 1});
    MakeButton("close", veil->gameObject(), {200, 100}, {0, 300}, nullptr);
    EXPECT_FALSE(Focus::current().shown()) << "the focused button is hidden under the veil";
    std::vector<Selectable*> reachable;
    Focus::current().Reachable(reachable);
    ASSERT_EQ(reachable.size(), 1u);
    EXPECT_EQ(reachable[0]->gameObject()->name(), "close");
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "close");
    Rect mark;
    ASSERT_TRUE(Focus::current().MarkRect(mark));
    const Vec2 centre = EventSystem::ScreenPointOf(*Focus::current().focused()->gameObject());
    EXPECT_NEAR(mark.x + mark.width / 2, centre.x, 0.5f);
    EXPECT_NEAR(mark.y + mark.height / 2, centre.y, 0.5f);
}

TEST_F(FocusTest, AFocusedSliderTakesLeftAndRightAsItsValue) {
    auto tmpl = Template::Parse(R"({ "name": "volume", "rect": { "size": [400, 40] },
        "components": [ { "type": "Image" }, { "type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.5 } ] })",
                                "test/slider");
    auto* slider = Instantiate(*tmpl, canvas->transform())->GetComponent<Slider>();
    MakeButton("below", canvas, {300, 150}, {0, -300}, nullptr);
    Focus::current().SetFocus(slider);
    Key(input::Key::Right);
    Key(input::Key::Right, true);
    EXPECT_NEAR(slider->value(), 0.6f, 1e-5f);
    Key(input::Key::Left);
    EXPECT_NEAR(slider->value(), 0.55f, 1e-5f);
    Key(input::Key::Enter);
    StepFrames(1);
    EXPECT_NEAR(slider->value(), 0.55f, 1e-5f) << "confirm does not jump it to the middle";
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "below");
}

// A pointer press hides the mark (the player took the mouse) and keeps the focus; the next key
// shows it again where it was.
TEST_F(FocusTest, APointerPressHidesTheMarkAndTheNextKeyShowsIt) {
    MakeButton("a", canvas, {300, 150}, {0, 200}, nullptr);
    MakeButton("b", canvas, {300, 150}, {0, -200}, nullptr);
    Key(input::Key::Up);
    ASSERT_TRUE(Focus::current().shown());
    input::Input::current().Push({Sample::Kind::PointerDown, now, 0, 0, {10, 10}}, now);
    input::Input::current().Push({Sample::Kind::PointerUp, now, 0, 0, {10, 10}}, now);
    EXPECT_FALSE(Focus::current().shown());
    EXPECT_NE(Focus::current().focused(), nullptr);
    // Switched off (a play steering with the same keys), keys move nothing.
    Focus::current().enabled = false;
    const std::string before = Focused();
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), before);
    Focus::current().enabled = true;
}

// Held over, the stick moves the focus once, then after a pause on and on at a steady pace.
TEST_F(FocusTest, AStickHeldOverRepeatsAfterAPause) {
    for (int i = 0; i < 8; ++i)
        MakeButton("b" + std::to_string(i), canvas, {300, 100}, {0, 700.f - 200.f * static_cast<float>(i)},
                   nullptr);
    Focus::current().SetFocus(engine::GameObject::Find("Canvas/b0")->GetComponent<Selectable>());
    auto& in = input::Input::current();
    in.Push({Sample::Kind::PadMove, now, static_cast<int>(input::PadAxis::LeftY), 0.9f}, now);
    EXPECT_EQ(Focused(), "b1");
    in.SetNow(now + 0.3);
    StepFrames(1);
    EXPECT_EQ(Focused(), "b1") << "not yet: the first repeat waits";
    in.SetNow(now + 0.41);
    StepFrames(1);
    EXPECT_EQ(Focused(), "b2");
    in.SetNow(now + 0.5);
    StepFrames(1);
    EXPECT_EQ(Focused(), "b2") << "the pace is steady, not every frame";
    in.SetNow(now + 0.57);
    StepFrames(1);
    EXPECT_EQ(Focused(), "b3");
    in.Push({Sample::Kind::PadMove, now + 0.6, static_cast<int>(input::PadAxis::LeftY), 0.f}, now + 0.6);
    in.SetNow(now + 2);
    StepFrames(1);
    EXPECT_EQ(Focused(), "b3") << "back at rest: no more moves";
}

// Moving past the last row in sight scrolls the list a row on, so every row can be reached.
TEST_F(FocusTest, MovingPastTheLastRowInSightScrollsTheList) {
    class Rows : public IScrollListDataSource {
    public:
        int GetNumberOfCells(ScrollList&) override { return 12; }
        float GetCellViewSize(ScrollList&, int) override { return 200; }
        void SetCellView(ScrollList&, GameObject* cell, int i) override {
            cell->SetName("row" + std::to_string(i));
        }
    } rows;
    auto tmpl = Template::Parse(R"({ "name": "list", "rect": { "size": [1000, 1000] },
        "components": [ { "type": "Image" }, { "type": "RectMask2D" }, { "type": "ScrollList", "cell": "cell" } ],
        "children": [ { "name": "cell", "rect": { "size": [1000, 200] },
                        "components": [ { "type": "Image" }, { "type": "Button" } ] } ] })",
                                "test/list");
    auto* list = Instantiate(*tmpl, canvas->transform())->GetComponent<ScrollList>();
    list->SetDataSource(&rows);
    list->ReloadData();
    Focus::current().SetFocus(list->GetCellViewAtDataIndex(0)->GetComponent<Selectable>());
    for (int i = 1; i < 12; ++i) {
        Key(input::Key::Down);
        EXPECT_EQ(Focused(), "row" + std::to_string(i));
        EXPECT_TRUE(Focus::current().shown()) << "row " << i << " is in sight";
    }
    EXPECT_FLOAT_EQ(list->scrollPosition(), list->scrollSize()) << "scrolled to the end";
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "row11");
    for (int i = 10; i >= 0; --i) Key(input::Key::Up);
    EXPECT_EQ(Focused(), "row0");
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
}

// A panel that scrolls by the wheel on its own (the collection book, the skin carousel) is turned a
// notch at a time as the focus moves past what shows of it.
TEST_F(FocusTest, MovingPastWhatShowsOfAWheelScrolledPanelTurnsIt) {
    class Shelf : public Component, public IScrollHandler {
    public:
        RectTransform* content = nullptr;
        void OnScroll(PointerEventData& d) override {
            const Vec2 p = content->anchoredPosition();
            content->SetAnchoredPosition({p.x, std::clamp(p.y - d.scrollDelta.y * 200, 0.f, 600.f)});
        }
    };
    auto* view = MakeImage("view", canvas, {1000, 600});
    view->gameObject()->AddComponent<RectMask2D>();
    auto* shelf = view->gameObject()->AddComponent<Shelf>();
    GameObject* content = MakeRect("content", view->gameObject(), {1000, 1200});
    shelf->content = content->GetComponent<RectTransform>();
    shelf->content->SetPivot({0.5f, 1});
    shelf->content->SetAnchors({0.5f, 1}, {0.5f, 1});
    shelf->content->SetAnchoredPosition({0, 0});
    for (int i = 0; i < 6; ++i)
        MakeButton("item" + std::to_string(i), content, {800, 150},
                   {0, 500.f - 200.f * static_cast<float>(i)}, nullptr);
    Focus::current().SetFocus(GameObject::Find("Canvas/view/content/item0")->GetComponent<Selectable>());
    for (int i = 1; i < 6; ++i) {
        Key(input::Key::Down);
        EXPECT_EQ(Focused(), "item" + std::to_string(i));
    }
    EXPECT_FLOAT_EQ(shelf->content->anchoredPosition().y, 600) << "turned to its end";
    Key(input::Key::Down);
    EXPECT_EQ(Focused(), "item5");
}
