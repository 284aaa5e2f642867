// What the software renderer draws for canvases: images where their rectangles stand, tints,
// canvas order, group alpha, partial fills, list and mask clipping, atlas sprites and the focus frame.
#include <cmath>

#include "engine/assets/SpriteAtlas.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Focus.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollList.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;
using engine::Vec2;

namespace {

class CanvasRenderTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        canvas_ = MakeCanvas("Canvas", 0);
    }
    // Design units are 1080 wide: at 540 pixels one unit is half a pixel, and (0,0) is the centre.
    static Vec2 Screen(Vec2 design) { return {270 + design.x / 2, 480 + design.y / 2}; }
    engine::Image* Solid(const char* name, Vec2 size, Vec2 pos, Color c,
                         engine::GameObject* parent = nullptr) {
        auto* img = MakeImage(name, parent ? parent : canvas_, size, pos);
        img->color = c;
        return img;
    }
    engine::GameObject* canvas_ = nullptr;
};

bool Near(Rgba c, int r, int g, int b, int tolerance = 12) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

}  // namespace

TEST_F(CanvasRenderTest, ImagesDrawWhereTheirRectanglesStandInTheirOwnTint) {
    struct Case {
        Vec2 pos;
        Color color;
        int r, g, b;
    };
    const Case cases[] = {
        {{-300, 600}, Color::Bytes(255, 0, 0), 255, 0, 0},
        {{300, 600}, Color::Bytes(0, 200, 80), 0, 200, 80},
        {{-300, -600}, Color::Bytes(40, 90, 255), 40, 90, 255},
        {{300, -600}, Color::Bytes(255, 239, 26), 255, 239, 26},
    };
    for (const Case& c : cases) Solid("box", {200, 200}, c.pos, c.color);
    StepFrames(1);
    Frame();
    for (const Case& c : cases) {
        Vec2 centre = Screen(c.pos);
        EXPECT_TRUE(Near(At(centre), c.r, c.g, c.b)) << "centre of the box at " << c.pos.x << "," << c.pos.y;
        // 200 units are 100 pixels: 45 pixels out is still inside, 60 is outside.
        EXPECT_TRUE(Near(At({centre.x + 45, centre.y - 45}), c.r, c.g, c.b));
        EXPECT_TRUE(Near(At({centre.x + 60, centre.y}), 0, 0, 0));
        EXPECT_TRUE(Near(At({centre.x, centre.y + 60}), 0, 0, 0));
    }
    EXPECT_TRUE(Near(At({270, 480}), 0, 0, 0)) << "nothing stands in the middle";
}

TEST_F(CanvasRenderTest, LaterSiblingsAndHigherCanvasesCoverEarlierOnes) {
    Solid("under", {400, 400}, {0, 0}, Color::Bytes(255, 0, 0));
    Solid("over", {200, 200}, {0, 0}, Color::Bytes(0, 0, 255));
    auto* high = MakeCanvas("Canvas_High", 10);
    Solid("top", {100, 100}, {0, 0}, Color::Bytes(0, 255, 0), high);
    // A canvas made later but sorted lower must still go under.
    auto* low = MakeCanvas("Canvas_Low", -5);
    Solid("bottom", {600, 600}, {0, 0}, Color::Bytes(255, 255, 255), low);
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At(Screen({0, 0})), 0, 255, 0));
    EXPECT_TRUE(Near(At(Screen({75, 0})), 0, 0, 255));
    EXPECT_TRUE(Near(At(Screen({150, 0})), 255, 0, 0));
    EXPECT_TRUE(Near(At(Screen({250, 0})), 255, 255, 255));
}

TEST_F(CanvasRenderTest, CanvasGroupAlphaFadesEverythingBelowIt) {
    struct Case {
        float groupAlpha, colorAlpha;
        int expectRed;
    };
    const Case cases[] = {{1, 1, 255}, {0.5f, 1, 128}, {0.5f, 0.5f, 64}, {0, 1, 0}};
    float x = -400;
    std::vector<float> xs;
    for (const Case& c : cases) {
        auto* holder = MakeRect("group", canvas_, {200, 200}, {x, 0});
        holder->AddComponent<engine::CanvasGroup>()->alpha = c.groupAlpha;
        Solid("img", {200, 200}, {0, 0}, Color(1, 0, 0, c.colorAlpha), holder);
        xs.push_back(x);
        x += 260;
    }
    StepFrames(1);
    Frame();
    for (size_t i = 0; i < xs.size(); ++i) {
        Rgba px = At(Screen({xs[i], 0}));
        EXPECT_NEAR(px.r, cases[i].expectRed, 6)
            << "group alpha " << cases[i].groupAlpha << " colour alpha " << cases[i].colorAlpha;
        EXPECT_LT(px.g + px.b, 10);
    }
}

TEST_F(CanvasRenderTest, FilledImagesShowOnlyTheirFilledPart) {
    // Each case: a 400-unit white square filled in part, and points (in units of its half size,
    // from its centre) that must be filled or empty.
    struct Case {
        engine::Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Vec2 filled, empty;
        bool mirrored = false;  // laid out right to left
    };
    using FM = engine::Image::FillMethod;
    const Case cases[] = {
        {FM::Horizontal, 0, true, 0.25f, {-0.8f, 0}, {0.2f, 0}},
        {FM::Horizontal, 1, true, 0.25f, {0.8f, 0}, {-0.2f, 0}},
        {FM::Vertical, 0, true, 0.5f, {0, -0.5f}, {0, 0.5f}},
        // A ring from the top, a quarter clockwise: the upper right quarter only.
        {FM::Radial360, 2, true, 0.25f, {0.5f, 0.5f}, {-0.5f, 0.5f}},
        {FM::Radial360, 2, false, 0.25f, {-0.5f, 0.5f}, {0.5f, 0.5f}},
        // From the bottom, three quarters clockwise: everything but the lower right quarter.
        {FM::Radial360, 0, true, 0.75f, {0.5f, 0.5f}, {0.5f, -0.5f}},
        {FM::Radial90, 0, true, 0.5f, {0.3f, 0.9f}, {0.9f, 0.3f}},
        {FM::Radial180, 0, true, 0.5f, {-0.6f, 0.3f}, {0.6f, 0.3f}},
        // Right to left a bar fills from its right end.
        {FM::Horizontal, 0, true, 0.25f, {0.8f, 0}, {-0.2f, 0}, true},
    };
    const Vec2 slots[] = {{-270, 700}, {270, 700},   {-270, 230}, {270, 230}, {-270, -230},
                          {270, -230}, {-270, -700}, {270, -700}, {0, 0}};
    int i = 0;
    for (const Case& c : cases) {
        auto* img = Solid("fill", {400, 400}, slots[i++], Color::White());
        img->type = engine::Image::Type::Filled;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        img->rectTransform()->SetMirrored(c.mirrored);
    }
    StepFrames(1);
    Frame();
    i = 0;
    for (const Case& c : cases) {
        Vec2 centre = slots[i++];
        Rgba f = At(Screen({centre.x + c.filled.x * 200, centre.y + c.filled.y * 200}));
        Rgba e = At(Screen({centre.x + c.empty.x * 200, centre.y + c.empty.y * 200}));
        EXPECT_TRUE(Near(f, 255, 255, 255)) << "case " << i << " should be filled";
        EXPECT_TRUE(Near(e, 0, 0, 0)) << "case " << i << " should be empty";
    }
}

// A scrolling list and a mask (the book's page under its title) both clip what lies below them.
TEST_F(CanvasRenderTest, AListOrAMaskShowsNothingOutsideItsRectangle) {
    for (const bool mask : {false, true}) {
        SCOPED_TRACE(mask ? "mask" : "list");
        auto* listObj = MakeRect("list", canvas_, {400, 400}, {0, 0});
        if (mask)
            listObj->AddComponent<engine::RectMask2D>();
        else
            listObj->AddComponent<engine::ScrollList>();
        // A row that sticks out of the list on both sides, and one wholly below it.
        Solid("row", {800, 100}, {0, 0}, Color::Bytes(0, 255, 0), listObj);
        Solid("below", {100, 100}, {0, -400}, Color::Bytes(0, 255, 0), listObj);
        // A sibling of the list is not clipped by it.
        auto* free = Solid("free", {800, 50}, {0, 500}, Color::Bytes(255, 0, 255));
        StepFrames(1);
        Frame();
        EXPECT_TRUE(Near(At(Screen({0, 0})), 0, 255, 0));
        EXPECT_TRUE(Near(At(Screen({180, 0})), 0, 255, 0));
        EXPECT_TRUE(Near(At(Screen({300, 0})), 0, 0, 0)) << "the row is cut at the list's edge";
        EXPECT_TRUE(Near(At(Screen({0, -400})), 0, 0, 0));
        EXPECT_TRUE(Near(At(Screen({350, 500})), 255, 0, 255));
        engine::DestroyImmediate(listObj);
        engine::DestroyImmediate(free->gameObject());
    }
}

// On a right-to-left screen a picture keeps its look unless it is art that points the way the
// text reads (a badge's chevrons): that one is drawn turned round.
TEST_F(CanvasRenderTest, OnlyArtThatPointsTheWayTheTextReadsTurnsRoundRightToLeft) {
    auto badge = [this](bool mirrored, bool turns) {
        auto* img = MakeImage("badge", canvas_, {720, 224});
        EXPECT_TRUE(img->SetSprite("Atlas/main", "zjm_img_easy"));
        img->mirrorsWithLayout = turns;
        img->rectTransform()->SetMirrored(mirrored);
        StepFrames(1);
        Frame();
        std::vector<Rgba> row;
        for (int x = 0; x < 360; ++x) row.push_back(At({90.f + x, 480}));
        engine::DestroyImmediate(img->gameObject());
        return row;
    };
    // Pixels of the row that differ from the other row, read forwards or backwards.
    auto same = [](const std::vector<Rgba>& a, const std::vector<Rgba>& b, bool reversed) {
        int off = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const Rgba& o = b[reversed ? a.size() - 1 - i : i];
            off += !Near(a[i], o.r, o.g, o.b, 40);
        }
        return off;
    };
    const auto plain = badge(false, true), picture = badge(true, false), pointing = badge(true, true);
    EXPECT_LT(same(picture, plain, false), 8) << "a picture keeps its look";
    EXPECT_LT(same(pointing, plain, true), 8) << "pointing art is drawn turned round";
    EXPECT_GT(same(pointing, plain, false), 20) << "the badge is not symmetric: the test would see nothing";
}

TEST_F(CanvasRenderTest, AtlasSpritesDrawTheirPictureTinted) {
    auto atlas = engine::SpriteAtlas::Load("Atlas/common");
    ASSERT_TRUE(atlas) << "the art is built with the tests";
    auto* plain = MakeImage("white", canvas_, {200, 200}, {-250, 0});
    ASSERT_TRUE(plain->SetSprite("Atlas/common", "white"));
    plain->color = Color::Bytes(0, 255, 0);
    auto* heart = MakeImage("heart", canvas_, {300, 300}, {250, 0});
    ASSERT_TRUE(heart->SetSprite("Atlas/common", "yxn_icn_ax1"));
    StepFrames(1);
    Frame();
    // White tinted green is green: the picture is multiplied by the tint.
    EXPECT_TRUE(Near(At(Screen({-250, 0})), 0, 255, 0));
    // The heart is red ink on a transparent ground: red where it is, black at its corner.
    const Vec2 c = Screen({250, 0});
    Rgba mid = At(c);
    EXPECT_GT(mid.r, 150);
    EXPECT_LT(mid.g, 120);
    EXPECT_TRUE(Near(At({c.x - 72, c.y + 72}), 0, 0, 0));
    EXPECT_GT(Inked({c.x - 75, c.y - 75, 150, 150}), 150 * 150 / 3);
}

TEST_F(CanvasRenderTest, ImagesTurnAndScaleWithTheirTransforms) {
    auto* img = Solid("bar", {600, 60}, {0, 0}, Color::Bytes(255, 255, 255));
    img->transform()->SetLocalEulerAngles({0, 0, 90});
    auto* big = Solid("big", {100, 100}, {-350, -600}, Color::Bytes(255, 0, 0));
    big->transform()->SetLocalScale({3, 3, 1});
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At(Screen({0, 250})), 255, 255, 255)) << "turned upright";
    EXPECT_TRUE(Near(At(Screen({250, 0})), 0, 0, 0));
    EXPECT_TRUE(Near(At(Screen({-350 + 130, -600})), 255, 0, 0)) << "three times its size";
}

TEST_F(CanvasRenderTest, SlicedPanelsKeepTheirCornersWhateverTheirSize) {
    // Two panels of the same picture, one twice as wide; their top-left corners are compared
    // pixel by pixel. Stretched whole, the wider one's corner would be drawn twice as wide.
    auto cornerDifference = [&](engine::Image::Type type) {
        for (auto [w, y] : {std::pair{500.f, 500.f}, std::pair{1000.f, -300.f}}) {
            auto* img = MakeImage("panel", canvas_, {w, 300}, {-540 + w / 2 + 20, y});
            EXPECT_TRUE(img->SetSprite("Atlas/common", "panel_dark"));
            img->type = type;
        }
        StepFrames(1);
        Frame();
        // Top-left corners: x from 10 px, top at y 480 + (500 + 150) / 2 and 480 + (-300 + 150) / 2.
        long diff = 0;
        for (int dy = 0; dy < 30; ++dy)
            for (int dx = 0; dx < 30; ++dx) {
                Rgba a = At({10.f + dx, 480 + 325.f - 1 - dy}), b = At({10.f + dx, 480 - 75.f - 1 - dy});
                diff += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        for (int i = canvas_->childCount() - 1; i >= 0; --i) engine::DestroyImmediate(canvas_->child(i));
        return diff;
    };
    const long sliced = cornerDifference(engine::Image::Type::Sliced);
    const long simple = cornerDifference(engine::Image::Type::Simple);
    EXPECT_LT(sliced, 30 * 30 * 3 * 4) << "within a few levels per pixel";
    EXPECT_GT(simple, 4 * sliced) << "the check tells stretched corners apart";
}

// The button the keys would press is framed: a gold ring just outside it, between dark ones,
// drawn once a key moved the focus there and gone once the pointer is used.
TEST_F(CanvasRenderTest, TheFocusedButtonIsFramedInGoldUntilThePointerIsUsed) {
    auto* button = MakeButton("play", canvas_, {400, 200}, {0, 0}, nullptr);
    static_cast<engine::Image*>(button->GetComponent<engine::Image>())->color = Color::Bytes(40, 90, 255);
    StepFrames(1);
    // 400 x 200 units are 200 x 100 pixels around the middle; the ring (6 units, 3 pixels a band
    // at this scale) stands from 3 to 6 pixels outside the edge.
    const Vec2 rightOfEdge{270 + 100 + 4.5f, 480}, aboveEdge{270, 480 + 50 + 4.5f};
    Frame();
    EXPECT_TRUE(Near(At(rightOfEdge), 0, 0, 0)) << "nothing framed before a key is pressed";
    auto& in = engine::input::Input::current();
    in.Push({engine::input::Sample::Kind::KeyDown, 1, static_cast<int>(engine::input::Key::Down)}, 1);
    ASSERT_EQ(engine::Focus::current().focused(), button);
    Frame();
    EXPECT_TRUE(Near(At(rightOfEdge), 255, 214, 64, 30)) << "gold beside the right edge";
    EXPECT_TRUE(Near(At(aboveEdge), 255, 214, 64, 30)) << "and above the top";
    EXPECT_TRUE(Near(At({270, 480}), 40, 90, 255)) << "the button itself as it was";
    in.Push({engine::input::Sample::Kind::PointerDown, 1, 0, 0, {10, 10}}, 1);
    Frame();
    EXPECT_TRUE(Near(At(rightOfEdge), 0, 0, 0)) << "the pointer took over: no frame";
}
