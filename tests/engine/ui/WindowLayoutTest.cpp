// The window layout rule (engine/ui/WindowLayout.h) from portrait phones to ultra-wide desktops:
// the scale at which the 1080 x 1920 reference fits, the centred column every canvas becomes, the
// graphics that reach the window's edges beyond it, and a list and a safe area that follow a
// resize.
#include "engine/ui/WindowLayout.h"

#include "engine/assets/Template.h"
#include "engine/platform/Screen.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollList.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

void Resize(int width, int height) {
    Screen::SetResolution(width, height);
    for (Canvas* c : Canvas::SortedRootCanvases()) c->FitToScreen();
}

}  // namespace

TEST(WindowLayoutTest, TheReferenceFitsWholeInAColumnOfItsWidthCentredInAnyWindow) {
    struct Case {
        int w, h;
        float scale;
        Vec2 column;
        float columnLeft;  // pixels
    };
    const Vec2 reference{1080, 1920};
    for (const Case& c : {
             Case{540, 960, 0.5f, {1080, 1920}, 0},             // the phone's shape: an exact fit
             Case{1080, 2400, 1.f, {1080, 2400}, 0},            // 9:20: taller, never narrower
             Case{900, 2100, 900.f / 1080, {1080, 2520}, 0},    // 9:21
             Case{1280, 720, 0.375f, {1080, 1920}, 437.5f},     // 16:9 landscape: pillarboxed
             Case{800, 600, 0.3125f, {1080, 1920}, 231.25f},    // 4:3
             Case{2560, 1080, 0.5625f, {1080, 1920}, 976.25f},  // 21:9
             Case{3840, 2160, 1.125f, {1080, 1920}, 1312.5f},   // 4K
         }) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const WindowLayout l = WindowLayout::For({float(c.w), float(c.h)}, reference);
        EXPECT_NEAR(l.scale, c.scale, 1e-5f);
        EXPECT_NEAR(l.column.x, c.column.x, 0.01f);
        EXPECT_NEAR(l.column.y, c.column.y, 0.01f);
        EXPECT_NEAR(l.columnPixels.x, c.columnLeft, 0.01f);
        EXPECT_NEAR(l.columnPixels.x * 2 + l.columnPixels.width, float(c.w), 0.01f) << "centred";
        EXPECT_NEAR(l.columnPixels.height, float(c.h), 0.01f);
        // Nothing of the reference is ever cut off.
        EXPECT_LE(reference.x * l.scale, float(c.w) + 0.01f);
        EXPECT_LE(reference.y * l.scale, float(c.h) + 0.01f);
        EXPECT_NEAR(l.window.x * l.scale, float(c.w), 0.01f);
    }
    // No window yet: the reference as it is.
    EXPECT_EQ(WindowLayout::For({0, 0}, reference).column, reference);
}

class WindowLayoutCanvasTest : public EngineTest {};

TEST_F(WindowLayoutCanvasTest, ACanvasIsTheColumnAndScreenPointsMapOntoItThroughAResize) {
    Resize(1280, 720);
    auto* canvas = MakeCanvas("Canvas", 0)->GetComponent<Canvas>();
    auto* rt = canvas->rectTransform();
    EXPECT_EQ(rt->size(), (Vec2{1080, 1920}));
    // The column's left edge is where the pillarbox ends on screen.
    const auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(canvas->CanvasToScreenPoint(corners[0]).x, 437.5f, 0.01f);
    EXPECT_NEAR(canvas->CanvasToScreenPoint(corners[2]).x, 1280 - 437.5f, 0.01f);
    EXPECT_NEAR(canvas->CanvasToScreenPoint(corners[2]).y, 720, 0.01f);
    // A top-anchored bar keeps to the top whatever shape the window takes.
    auto* bar = MakeRect("bar", canvas->gameObject(), {0, 100})->GetComponent<RectTransform>();
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetAnchoredPosition({0, -50});
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 2400}, std::pair{2560, 1080}}) {
        Resize(w, h);
        const auto b = bar->GetWorldCorners();
        EXPECT_NEAR(canvas->CanvasToScreenPoint(b[1]).y, float(h), 0.01f) << w << "x" << h;
        EXPECT_NEAR(bar->size().x, 1080, 0.01f);
    }
}

TEST_F(WindowLayoutCanvasTest, AGraphicThatFillsTheWindowDrawsAndTakesTouchesBeyondTheColumn) {
    Resize(1280, 720);
    GameObject* canvas = MakeCanvas("Canvas", 0);
    auto* veil = MakeImage("veil", canvas, {0, 0});
    veil->rectTransform()->SetAnchors({0, 0}, {1, 1});
    auto* panel = MakeImage("panel", veil->gameObject(), {400, 400});
    auto* bar = MakeImage("bar", canvas, {1080, 100});  // wider than the column by 540 a side
    bar->rectTransform()->SetAnchors({0, 0}, {1, 0});
    bar->rectTransform()->SetAnchoredPosition({0, 50});
    std::vector<RaycastResult> hits;
    auto hitsAt = [&](Vec2 screen) {
        hits.clear();
        EventSystem::current().RaycastAll(screen, hits);
        std::vector<std::string> names;
        for (auto& h : hits) names.push_back(h.gameObject->name());
        return names;
    };
    // Beside the column nothing is there until the veil says it fills the window.
    EXPECT_TRUE(hitsAt({100, 360}).empty());
    veil->fillWindow = Graphic::FillWindow::Both;
    EXPECT_EQ(hitsAt({100, 360}), std::vector<std::string>{"veil"});
    EXPECT_EQ(hitsAt({640, 360}), (std::vector<std::string>{"panel", "veil"}));
    const Rect drawn = veil->DrawnRect();
    EXPECT_NEAR(drawn.width, 1280 / 0.375f, 0.1f);
    EXPECT_NEAR(drawn.height, 1920, 0.1f);
    // Its children still lay out in the column.
    EXPECT_EQ(panel->rectTransform()->size(), (Vec2{400, 400}));
    EXPECT_EQ(veil->rectTransform()->size(), (Vec2{1080, 1920}));

    // A bar whose ends already stood out of the column keeps them as far out of the window.
    bar->fillWindow = Graphic::FillWindow::Width;
    EXPECT_NEAR(bar->DrawnRect().width, 1280 / 0.375f + 1080, 0.1f);
    EXPECT_NEAR(bar->DrawnRect().height, 100, 0.1f) << "only the width fills";
    Resize(540, 960);
    EXPECT_NEAR(bar->DrawnRect().width, 2160, 0.1f) << "on the phone's shape it is drawn as it was";
    EXPECT_NEAR(veil->DrawnRect().width, 1080, 0.1f);
}

TEST_F(WindowLayoutCanvasTest, TheSafeAreaIsThePartOfTheColumnItCovers) {
    Resize(1280, 720);
    GameObject* canvas = MakeCanvas("Canvas", 0);
    GameObject* page = MakeRect("SafeArea", canvas, {0, 0});
    auto* safe = page->AddComponent<SafeArea>();
    auto* rt = page->GetComponent<RectTransform>();
    safe->Refit();
    EXPECT_EQ(rt->size(), (Vec2{1080, 1920})) << "no notch: the whole column";
    // A bar of 36 pixels along the top of the window and a notch 500 pixels into the left.
    Screen::SetSafeArea({500, 0, 780, 684});
    safe->Refit();
    EXPECT_NEAR(rt->size().y, 1920 - 36 / 0.375f, 0.5f);
    EXPECT_NEAR(rt->size().x, 1080 - (500 - 437.5f) / 0.375f, 0.5f);
    Screen::SetSafeArea({});
}

TEST_F(WindowLayoutCanvasTest, AListShowsAsManyRowsAsFitAfterEveryResize) {
    class Rows : public IScrollListDataSource {
    public:
        int GetNumberOfCells(ScrollList&) override { return 100; }
        float GetCellViewSize(ScrollList&, int) override { return 200; }
        void SetCellView(ScrollList&, GameObject*, int) override {}
    } rows;
    Resize(540, 960);
    GameObject* canvas = MakeCanvas("Canvas", 0);
    auto tmpl = Template::Parse(
        R"({ "name": "list", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0] },
        "components": [ { "type": "Image" }, { "type": "ScrollList", "cell": "cell" } ],
        "children": [ { "name": "cell", "rect": { "size": [1000, 200] }, "components": [ { "type": "Image" } ] } ] })",
        "test/list");
    GameObject* go = Instantiate(*tmpl, canvas->transform());
    auto* list = go->GetComponent<ScrollList>();
    list->SetDataSource(&rows);
    list->ReloadData();
    StepFrames(1);
    EXPECT_EQ(list->activeCellCount(), 10);  // 1920 / 200, the tenth just touching the bottom
    for (auto [w, h, rowsShown] : {std::tuple{1080, 2400, 12}, std::tuple{1280, 720, 10},
                                   std::tuple{540, 960, 10}, std::tuple{1080, 2400, 12}}) {
        Resize(w, h);
        StepFrames(1);
        EXPECT_EQ(list->activeCellCount(), rowsShown) << w << "x" << h;
        // Every row in sight stands where it belongs: the first at the top of the view.
        auto* first = static_cast<RectTransform*>(list->GetCellViewAtDataIndex(0)->transform());
        auto* view = static_cast<RectTransform*>(go->transform());
        EXPECT_NEAR(first->GetWorldCorners()[1].y, view->GetWorldCorners()[1].y, 0.01f);
    }
}
