/*
 * Checks a five-cell carousel built from a template: where it starts, how it glides and snaps to a
 * cell, and how it answers the wheel. The fixture registers the data source and the selection
 * listener before loading, so the first selection is recorded too. Cells report their place
 * through a probe the data source attaches, and the tests step frames by hand before reading the
 * result of a glide.
 */
#include "engine/ui/Carousel.h"

#include "engine/assets/Template.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

class PositionProbe : public Component, public ICarouselCell {
public:
    // Starts at a value no test expects, so a cell that was not told its place fails the
    // comparison.
    float normalized = 99;
    void OnCarouselPosition(float p) override { normalized = p; }
};

class Skins : public ICarouselDataSource {
public:
    int GetNumberOfCells(Carousel&) override { return 5; }
    void SetCellView(Carousel&, GameObject* cell, int) override { cell->AddComponent<PositionProbe>(); }
};

}  // namespace

class CarouselTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* canvas = MakeCanvas("Canvas", 0);
        auto tmpl = Template::Parse(R"({ "name": "skins", "rect": { "size": [1080, 400] },
            "components": [ { "type": "Image" }, { "type": "Carousel", "cell": "cell", "cellWidth": 300, "spacing": 20 } ],
            "children": [ { "name": "cell", "rect": { "size": [300, 300] } } ] })",
                                    "test/carousel");
        carousel = Instantiate(*tmpl, canvas->transform())->GetComponent<Carousel>();
        carousel->SetDataSource(&skins);
        carousel->onSelectedIndexChanged.AddListener([this](int i) { selections.push_back(i); });
        carousel->ReloadData(1);
    }
    float Probe(int i) { return carousel->GetCell(i)->GetComponent<PositionProbe>()->normalized; }
    Skins skins;
    Carousel* carousel = nullptr;
    std::vector<int> selections;
};

TEST_F(CarouselTest, StartsOnTheChosenCellAndTellsEachCellItsPlace) {
    EXPECT_EQ(carousel->selectedIndex(), 1);
    EXPECT_EQ(selections, (std::vector<int>{1}));
    // A cell's place is its index minus the carousel's position: 0 - 1 is -1 and 4 - 1 is 3.
    EXPECT_FLOAT_EQ(Probe(0), -1);
    EXPECT_FLOAT_EQ(Probe(1), 0);
    EXPECT_FLOAT_EQ(Probe(4), 3);
    EXPECT_FLOAT_EQ(carousel->GetCell(2)->transform()->localPosition().x, 320);
}

TEST_F(CarouselTest, ScrollToCellGlidesOverItsTimeThenSelects) {
    carousel->ScrollToCell(3, 0.5f, Ease::Linear);
    StepFrames(15);  // half-way
    EXPECT_NEAR(carousel->position(), 2, 1e-3);
    // Passing cell 2 selects nothing; the selection changes when the glide ends, so the log goes
    // from 1 straight to 3.
    EXPECT_EQ(carousel->selectedIndex(), 1);
    StepFrames(15);
    EXPECT_FLOAT_EQ(carousel->position(), 3);
    EXPECT_EQ(carousel->selectedIndex(), 3);
    EXPECT_EQ(selections, (std::vector<int>{1, 3}));
    // An index past the end is held to the last cell, and a duration of 0 gets there without a
    // frame being stepped.
    carousel->ScrollToCell(99, 0);
    EXPECT_EQ(carousel->selectedIndex(), 4);
}

TEST_F(CarouselTest, LettingGoSnapsToTheNearestCell) {
    // 400 px left at scale 1 is 1.25 cells of 320: nearest is cell 2.
    DragFrom("Canvas/skins", {-400, 0}, 4);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(carousel->position(), 2);
    EXPECT_EQ(carousel->selectedIndex(), 2);
}

// A notch of the wheel moves one cell: towards the player (or right) to the next, away (or left)
// to the previous, never past the ends; notches while it glides add up.
TEST_F(CarouselTest, WheelMovesOneCellANotch) {
    EventSystem& es = EventSystem::current();
    const Vec2 over = ScreenPointOf("Canvas/skins");
    es.Scroll(over, {0, -1});
    StepSeconds(1);
    EXPECT_EQ(carousel->selectedIndex(), 2);
    es.Scroll(over, {0, -1});
    es.Scroll(over, {0, -1});
    StepFrames(2);
    // Sent two frames into the glide, so it has to count from where the glide is heading, not from
    // the cell it left.
    es.Scroll(over, {1, 0});
    StepSeconds(1);
    EXPECT_EQ(carousel->selectedIndex(), 4) << "three notches from 2, the last one past the end";
    // One event moves one cell whatever its size: 2 from cell 4 gives 3.
    es.Scroll(over, {0, 2});
    StepSeconds(1);
    EXPECT_EQ(carousel->selectedIndex(), 3);
}
