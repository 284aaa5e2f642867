/*
 * Checks how rectangles are placed from anchors, pivot, size and anchored position, and how
 * canvases follow the screen, its safe area and the reading direction. World coordinates have
 * their origin at the canvas centre with y pointing up, so a 1080 x 1920 canvas runs from -540 to
 * 540 and from -960 to 960. World corners are counted from the lower left: 0 lower-left, 1
 * upper-left, 2 upper-right. Tests that change the screen after building a canvas must refit it or
 * step a frame before they read the layout.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"

#include "engine/assets/Template.h"
#include "engine/platform/Screen.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

class RectTransformTest : public EngineTest {};

TEST_F(RectTransformTest, StretchedChildFollowsParentSizeAndAnchoredPositionIsFromAnchors) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* panel = MakeRect("panel", canvas, {400, 300});
    auto* rt = static_cast<RectTransform*>(panel->transform());
    // With anchors stretched over the parent, this size is a difference from the parent's: 400 -
    // 40 is 360 and 300 - 20 is 280.
    auto* child = MakeRect("child", panel, {-40, -20})->transform();
    auto* crt = static_cast<RectTransform*>(child);
    crt->SetAnchors({0, 0}, {1, 1});
    EXPECT_EQ(crt->size(), (Vec2{360, 280}));

    // Anchored to the parent's top-right corner, 10 units in.
    auto* corner = static_cast<RectTransform*>(MakeRect("corner", panel, {20, 20})->transform());
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetAnchoredPosition({-10, -10});
    // The parent's top-right corner is at 200, 150 from its centre, and 10 inward from there is
    // 190, 140.
    EXPECT_EQ(corner->localPosition(), (Vec3{190, 140, 0}));
    EXPECT_EQ(corner->anchoredPosition(), (Vec2{-10, -10}));

    rt->SetAnchoredPosition({100, 50});
    auto c = rt->GetWorldCorners();
    // The panel's centre is now at 100, 50, so half its size either way gives -100, -100 and 300,
    // 200.
    EXPECT_EQ(c[0], (Vec3{-100, -100, 0}));
    EXPECT_EQ(c[2], (Vec3{300, 200, 0}));
    EXPECT_TRUE(rt->ContainsWorldPoint({299, 199, 0}));
    EXPECT_FALSE(rt->ContainsWorldPoint({301, 0, 0}));
}

TEST_F(RectTransformTest, PivotMovesTheRectangleNotTheAnchoredPosition) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* rt = static_cast<RectTransform*>(MakeRect("r", canvas, {100, 100}, {50, 0})->transform());
    rt->SetPivot({0, 0});
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{50, 0}));
    // The rectangle is measured from the pivot, so with the pivot at the lower-left corner it
    // starts at 0, 0. The anchored position stays 50, 0, and that is now where this corner stands.
    EXPECT_EQ(rt->rect(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(rt->GetWorldCorners()[0], (Vec3{50, 0, 0}));
}

TEST_F(RectTransformTest, TemplateAnchoredPositionsResolveAgainstTheirRealParents) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto tmpl = Template::Parse(
        R"({ "name": "layer", "rect": { "anchorMin": [0,0], "anchorMax": [1,1], "size": [0,0] },
        "children": [ { "name": "top", "rect": { "anchorMin": [0.5,1], "anchorMax": [0.5,1], "size": [200,100],
                        "anchoredPosition": [0,-50] } } ] })",
        "test/layer");
    ASSERT_TRUE(tmpl);
    // The layer has no size of its own and takes the canvas's once attached. Were the child placed
    // against an unattached layer of size 0, its top edge would be at 0 and the child at -50
    // instead of 910.
    GameObject* layer = Instantiate(*tmpl, canvas->transform());
    ASSERT_TRUE(layer);
    auto* top = static_cast<RectTransform*>(layer->transform()->Find("top"));
    // The canvas is 1080 x 1920, so the top edge is at y 960 and the centre 50 below it.
    EXPECT_EQ(top->position(), (Vec3{0, 910, 0}));
    EXPECT_EQ(top->anchoredPosition(), (Vec2{0, -50}));
}

TEST_F(RectTransformTest, CanvasSizesItselfToTheScreenInDesignUnits) {
    // Set before the canvas is made, since the canvas takes its size from the screen without a
    // further call here.
    Screen::SetResolution(540, 1200);
    auto* canvas = MakeCanvas("Canvas", 0);
    // Matching width: 540 px wide is 1080 units, so 1200 px tall is 2400 units.
    EXPECT_EQ(static_cast<RectTransform*>(canvas->transform())->size(), (Vec2{1080, 2400}));
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 0.5f);
    Vec3 p = canvas->GetComponent<Canvas>()->ScreenToCanvasPoint({540, 1200});
    // At scale 0.5 the pixel 540, 1200 is 1080, 2400 in units from the lower left; taking off half
    // the canvas leaves 540, 1200 from the centre.
    EXPECT_EQ(p, (Vec3{540, 1200, 0}));
}

TEST_F(RectTransformTest, AScreenResizeKeepsAnchoredLayouts) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* bar = static_cast<RectTransform*>(MakeRect("bar", canvas, {0, 100})->transform());
    // Stretched along the top edge, so the width of 0 means the full canvas width while the height
    // of 100 stays fixed.
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetAnchoredPosition({0, -50});
    EXPECT_FLOAT_EQ(bar->position().y, 910);
    Screen::SetResolution(1080, 2400);
    canvas->GetComponent<Canvas>()->FitToScreen();
    // The top edge moves from 960 to 1200 and the bar stays 50 below it.
    EXPECT_FLOAT_EQ(bar->position().y, 1150);
    EXPECT_FLOAT_EQ(bar->size().x, 1080);
}

TEST_F(RectTransformTest, SafeAreaKeepsPagesClearOfTheNotch) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* safe = MakeRect("SafeArea", canvas, {0, 0});
    safe->AddComponent<SafeArea>();
    auto* rt = static_cast<RectTransform*>(safe->transform());
    EXPECT_EQ(rt->size(), (Vec2{1080, 1920}));
    Screen::SetSafeArea({0, 0, 1080, 1800});  // 120 px of notch at the top
    // The new safe area reaches the rectangle during a frame, so one has to pass before it is
    // read.
    StepFrames(1);
    EXPECT_EQ(rt->size(), (Vec2{1080, 1800}));
    // The top edge drops by the notch: 960 - 120.
    EXPECT_FLOAT_EQ(rt->GetWorldCorners()[1].y, 840);

    auto* img = MakeImage("img", safe, {10, 10});
    auto order = canvas->GetComponent<Canvas>()->GraphicsInDrawOrder();
    // The canvas and the safe area carry no graphic, so the image is the one entry.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], img);
}

// Right to left, every rectangle stands mirrored while its values still read as written; a
// screen attached later follows its canvas, a subtree marked "mirror": false keeps its place, and
// switching back restores every place.
TEST_F(RectTransformTest, RightToLeftMirrorsRectanglesButNotWhatTheySay) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* corner = static_cast<RectTransform*>(MakeRect("corner", canvas, {100, 50})->transform());
    corner->SetAnchors({0, 1}, {0, 1});
    corner->SetPivot({0, 1});
    corner->SetAnchoredPosition({20, -20});
    const auto before = corner->GetWorldCorners();
    ASSERT_EQ(before[1], (Vec3{-540 + 20, 960 - 20, 0}));  // upper-left, 20 in

    Canvas::SetLayoutRightToLeft(true);
    EXPECT_EQ(corner->GetWorldCorners()[2], (Vec3{540 - 20, 960 - 20, 0})) << "upper-right, 20 in";
    // Mirroring changes where the rectangle stands, not the stored values, so code that reads or
    // sets them needs no case for the direction.
    EXPECT_EQ(corner->anchorMin(), (Vec2{0, 1}));
    EXPECT_EQ(corner->pivot(), (Vec2{0, 1}));
    EXPECT_EQ(corner->anchoredPosition(), (Vec2{20, -20}));
    corner->SetAnchoredPosition({40, -20});  // code moves it along the row: inward from the right
    EXPECT_EQ(corner->GetWorldCorners()[2].x, 540 - 40);

    auto tmpl = Template::Parse(
        R"({ "name": "layer", "rect": { "anchorMin": [0,0], "anchorMax": [1,1], "size": [0,0] },
        "children": [ { "name": "back", "rect": { "anchorMin": [0,1], "anchorMax": [0,1], "pivot": [0,1],
                        "size": [100,100], "anchoredPosition": [10,-10] } },
                      { "name": "play", "rect": { "anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0],
                        "size": [100,100], "anchoredPosition": [0,0], "mirror": false },
                        "children": [ { "name": "aim", "rect": { "size": [10,10], "anchoredPosition": [30,0] } } ] } ] })",
        "test/layer");
    // Attached while the layout is already right to left, so the mirroring has to come from the
    // canvas and not from the switch above.
    GameObject* layer = Instantiate(*tmpl, canvas->transform());
    auto* back = static_cast<RectTransform*>(layer->transform()->Find("back"));
    auto* aim = static_cast<RectTransform*>(layer->transform()->Find("play/aim"));
    EXPECT_TRUE(back->mirrored());
    EXPECT_EQ(back->GetWorldCorners()[2], (Vec3{540 - 10, 960 - 10, 0}));
    // The aim has no mark of its own and takes it from the play above it.
    EXPECT_FALSE(aim->mirrored());
    // The play is 100 wide in the lower-left corner, so its centre is at -490, and the aim stands
    // 30 to the right of that, at -460.
    EXPECT_EQ(aim->position(), (Vec3{-540 + 50 + 30, -960 + 50, 0})) << "the play keeps its left to right";

    Canvas::SetLayoutRightToLeft(false);
    EXPECT_EQ(back->GetWorldCorners()[1], (Vec3{-540 + 10, 960 - 10, 0}));
    // The 40 set while mirrored still counts, now from the left edge: -540 + 40 is -500.
    EXPECT_EQ(corner->GetWorldCorners()[1], (Vec3{-540 + 40, 960 - 20, 0}));
    EXPECT_EQ(aim->position(), (Vec3{-540 + 50 + 30, -960 + 50, 0}));
}
