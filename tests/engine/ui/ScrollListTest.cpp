#include "engine/assets/Template.h"
#include "engine/ui/ScrollList.h"

#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

// Rows of 100 units, each labelled with its index.
class Rows : public IScrollListDataSource {
public:
    int count = 1000;
    int fills = 0;
    std::string prefix = "row ";
    int GetNumberOfCells(ScrollList&) override { return count; }
    float GetCellViewSize(ScrollList&, int) override { return 100; }
    void SetCellView(ScrollList&, GameObject* cell, int i) override {
        ++fills;
        cell->transform()->Find("label")->gameObject()->GetComponent<Text>()->text =
            prefix + std::to_string(i);
    }
};

std::string LabelOf(GameObject* cell) {
    return cell ? cell->transform()->Find("label")->gameObject()->GetComponent<Text>()->text : "(none)";
}

}  // namespace

class ScrollListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* canvas = MakeCanvas("Canvas", 0);
        // A 500-unit tall viewport built like a template would be: the cell prototype is a child.
        auto tmpl = Template::Parse(R"({ "name": "list", "rect": { "size": [600, 500] },
            "components": [ { "type": "Image" }, { "type": "ScrollList", "cell": "cell", "spacing": 0 } ],
            "children": [ { "name": "cell", "rect": { "size": [600, 100] }, "components": [ { "type": "Image" } ],
                            "children": [ { "name": "label", "rect": {}, "components": [ { "type": "Text" } ] } ] } ] })",
                                    "test/list");
        GameObject* go = Instantiate(*tmpl, canvas->transform());
        list = go->GetComponent<ScrollList>();
        list->SetDataSource(&rows);
        list->ReloadData();
    }
    Rows rows;
    ScrollList* list = nullptr;
};

TEST_F(ScrollListTest, ThousandRowsCreateOnlyTheVisibleCellsAndReuseThem) {
    EXPECT_EQ(list->numberOfCells(), 1000);
    // Rows 0..4 fill the view exactly; row 5 starts at its bottom edge.
    EXPECT_LE(list->createdCellCount(), 6);
    EXPECT_EQ(LabelOf(list->GetCellViewAtDataIndex(0)), "row 0");

    list->SetScrollPosition(500'000);  // past the end: clamped to it
    EXPECT_FLOAT_EQ(list->scrollPosition(), 100'000 - 500);
    EXPECT_EQ(LabelOf(list->GetCellViewAtDataIndex(999)), "row 999");
    EXPECT_EQ(list->GetCellViewAtDataIndex(0), nullptr);
    for (float y = 0; y < 20'000; y += 37) list->SetScrollPosition(y);
    // A 500-unit view shows at most six 100-unit rows at once, wherever it is scrolled.
    EXPECT_LE(list->createdCellCount(), 6);
    EXPECT_EQ(list->activeCellCount(), list->EndDataIndex() - list->StartDataIndex() + 1);
}

TEST_F(ScrollListTest, VisibleCellsSitInOrderFromTheTop) {
    list->SetScrollPosition(250);  // row 2 half hidden above
    EXPECT_EQ(list->StartDataIndex(), 2);
    EXPECT_EQ(list->EndDataIndex(), 7);
    GameObject* r3 = list->GetCellViewAtDataIndex(3);
    ASSERT_TRUE(r3);
    // Row 3 spans 300..400 from the top of content, so 50..150 below the view's top (y 250).
    auto c = static_cast<RectTransform*>(r3->transform())->GetWorldCorners();
    EXPECT_FLOAT_EQ(c[1].y, 200);
    EXPECT_FLOAT_EQ(c[0].y, 100);
}

TEST_F(ScrollListTest, ReloadStartsAtTheTopAndRefreshRefillsInPlace) {
    list->SetScrollPosition(3000);
    rows.count = 3;
    list->ReloadData();
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
    EXPECT_EQ(list->activeCellCount(), 3);
    GameObject* first = list->GetCellViewAtDataIndex(0);
    rows.prefix = "song ";
    list->RefreshActiveCellViews();
    EXPECT_EQ(list->GetCellViewAtDataIndex(0), first);
    EXPECT_EQ(LabelOf(first), "song 0");
}

TEST_F(ScrollListTest, DraggingUpScrollsDown) {
    DragFrom("Canvas/list", {0, 300}, 3);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 300 - 10 + 10);  // the whole move counts, threshold included
}

// The wheel scrolls the list under the pointer a notch at a time, up or down, within its ends;
// a turn over something else leaves it alone.
TEST_F(ScrollListTest, WheelScrollsTheListUnderThePointer) {
    EventSystem& es = EventSystem::current();
    const Vec2 over = ScreenPointOf("Canvas/list");
    es.Scroll(over, {0, -3});  // towards the player: further down the list
    StepFrames(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 3 * list->wheelStep);
    es.Scroll(over, {0, 1});
    StepFrames(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 2 * list->wheelStep);
    es.Scroll(over, {0, 10});
    StepFrames(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0) << "stops at the top";
    es.Scroll(over + Vec2{0, 400}, {0, -3});  // above the list
    StepFrames(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
}

// Rows scrolled out of the list's window are neither touched nor drawn there.
TEST_F(ScrollListTest, RowsOutsideTheWindowCannotBeTouched) {
    GameObject* row0 = list->GetCellViewAtDataIndex(0);
    ASSERT_TRUE(row0);
    int clicks = 0;
    row0->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    list->SetScrollPosition(60);  // row 0 is now 60 % above the window's top edge
    const Vec2 visible = ScreenPointOf(*row0) + Vec2{0, -35};
    const Vec2 hidden = ScreenPointOf(*row0) + Vec2{0, 35};
    TapAt(hidden);
    StepFrames(1);
    EXPECT_EQ(clicks, 0);
    TapAt(visible);
    StepFrames(1);
    EXPECT_EQ(clicks, 1);
}
