// Labels through the real fonts: every script the game ships in shows ink, colour tags colour
// their run, alignment and wrapping keep text inside its rectangle, and the installed measurer
// gives real widths.
#include "engine/text/ArabicShaping.h"
#include "engine/ui/Text.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;
using engine::Vec2;

namespace {

class TextRenderTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        canvas_ = MakeCanvas("Canvas", 0);
    }
    engine::Text* Label(const std::string& s, Vec2 size, Vec2 pos, int fontSize = 60) {
        auto* t = MakeRect("label", canvas_, size, pos)->AddComponent<engine::Text>();
        t->text = s;
        t->fontSize = fontSize;
        return t;
    }
    // The screen rectangle of a design-unit rectangle centred at `pos`.
    static engine::Rect ScreenRect(Vec2 pos, Vec2 size) {
        return {270 + (pos.x - size.x / 2) / 2, 480 + (pos.y - size.y / 2) / 2, size.x / 2, size.y / 2};
    }
    engine::GameObject* canvas_ = nullptr;
};

}  // namespace

TEST_F(TextRenderTest, EveryScriptOfTheGameShowsInk) {
    struct Case {
        const char* language;
        std::string text;
    };
    const Case cases[] = {
        {"English", "Tap to start"},
        {"Russian", "Нажмите, чтобы начать"},
        {"Arabic", engine::text::ShapeArabic("اضغط للبدء")},
        {"ChineseSimplified", "点击开始游戏"},
        {"ChineseTraditional", "點擊開始遊戲"},
        {"Japanese", "タップしてスタート"},
        {"Korean", "탭하여 시작"},
        {"Thai", "แตะเพื่อเริ่ม"},
        {"Vietnamese", "Chạm để bắt đầu"},
    };
    float y = 800;
    for (const Case& c : cases) {
        Label(c.text, {1000, 150}, {0, y});
        y -= 180;
    }
    StepFrames(1);
    Frame();
    y = 800;
    for (const Case& c : cases) {
        // A line of 60-unit text inks far more than a few stray pixels.
        EXPECT_GT(Inked(ScreenRect({0, y}, {1000, 150})), 250) << c.language;
        y -= 180;
    }
    EXPECT_EQ(Inked({0, 0, 540, 20}), 0) << "nothing below the last label";
}

TEST_F(TextRenderTest, GlyphsComeFromAFontThatHasThem) {
    // A font without a character draws the same empty box for all of them, which would still
    // ink. Two different letters of each script must give different pictures.
    struct Case {
        const char* script;
        const char *a, *b;
    };
    const Case cases[] = {
        {"Cyrillic", "Ж", "Ф"},   {"Arabic", "ﺏ", "ﻉ"},   {"Thai", "ก", "ฮ"},       {"Chinese", "点", "游"},
        {"Japanese", "タ", "ス"}, {"Korean", "탭", "시"}, {"Vietnamese", "ở", "ự"},
    };
    for (const Case& c : cases) {
        auto* a = Label(c.a, {200, 200}, {-200, 0}, 150);
        auto* b = Label(c.b, {200, 200}, {200, 0}, 150);
        StepFrames(1);
        Frame();
        int diff = 0, ink = 0;
        for (int dy = -50; dy < 50; ++dy)
            for (int dx = -50; dx < 50; ++dx) {
                Rgba p = At({170.f + dx, 480.f + dy}), q = At({370.f + dx, 480.f + dy});
                diff += std::abs(p.r - q.r) > 100;
                ink += p.r > 100;
            }
        EXPECT_GT(ink, 100) << c.script;
        EXPECT_GT(diff, 150) << c.script;
        engine::DestroyImmediate(a->gameObject());
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(TextRenderTest, ColourTagsColourTheirRunAndTheRestTakesTheLabelColour) {
    auto* t = Label("<color=#FF0000>RRRR</color>GGGG", {1000, 200}, {0, 0}, 120);
    t->color = Color::Bytes(0, 255, 0);
    t->alignment = engine::TextAnchor::MiddleCenter;
    StepFrames(1);
    Frame();
    int red = 0, green = 0, redOnRight = 0;
    for (int y = 430; y < 530; ++y)
        for (int x = 20; x < 520; ++x) {
            Rgba p = At({float(x), float(y)});
            if (p.r > 150 && p.g < 80) {
                ++red;
                redOnRight += x > 270;
            }
            if (p.g > 150 && p.r < 80) ++green;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(green, 200);
    EXPECT_LT(redOnRight, red / 10) << "the tagged run comes first, on the left";
}

TEST_F(TextRenderTest, AlignmentPlacesTheInkInsideTheRectangle) {
    struct Case {
        engine::TextAnchor anchor;
        bool mirrored;                      // laid out right to left
        engine::Rect mustInk, mustBeEmpty;  // screen rectangles within the label's 500 x 450 px
    };
    using A = engine::TextAnchor;
    // The label covers screen x 20..520, y 255..705.
    const Case cases[] = {
        {A::UpperLeft, false, {20, 620, 150, 85}, {300, 255, 220, 300}},
        {A::LowerRight, false, {370, 255, 150, 85}, {20, 500, 220, 205}},
        {A::MiddleCenter, false, {200, 440, 140, 80}, {20, 620, 500, 85}},
        // Right to left, a label written to start at the left starts at the right.
        {A::UpperLeft, true, {370, 620, 150, 85}, {20, 255, 220, 450}},
        {A::LowerRight, true, {20, 255, 150, 85}, {300, 255, 220, 450}},
    };
    for (const Case& c : cases) {
        auto* t = Label("Wg", {1000, 900}, {0, 0}, 120);
        t->rectTransform()->SetMirrored(c.mirrored);
        StepFrames(1);
        t->alignment = c.anchor;
        Frame();
        EXPECT_GT(Inked(c.mustInk), 100) << int(c.anchor) << (c.mirrored ? " mirrored" : "");
        EXPECT_EQ(Inked(c.mustBeEmpty), 0) << int(c.anchor) << (c.mirrored ? " mirrored" : "");
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(TextRenderTest, LongTextWrapsInsideItsWidth) {
    Label("one two three four five six seven eight nine ten", {400, 800}, {0, 0}, 60);
    StepFrames(1);
    Frame();
    // 400 units are 200 pixels (x 170..370): nothing to either side, several lines of ink.
    EXPECT_EQ(Inked({0, 0, 165, 960}), 0);
    EXPECT_EQ(Inked({375, 0, 165, 960}), 0);
    int inkedRows = 0;
    for (int y = 280; y < 680; y += 4) inkedRows += Inked({170, float(y), 200, 4}) > 0;
    EXPECT_GT(inkedRows, 25);
}

// A word is never cut: a label whose word is wider than its box, or whose text would wrap to more
// lines than the box holds (Japanese, which breaks anywhere, in a pill made for one line), is
// drawn smaller instead, all of it inside its box on one line.
TEST_F(TextRenderTest, AWordWiderThanItsBoxIsDrawnSmallerNotCut) {
    struct Case {
        const char* text;
        Vec2 box;  // design units; the screen is half that
        int fontSize;
    };
    for (const Case& c : {Case{"Чувствительность", {300, 120}, 60}, Case{"Wischempfindlichkeit", {300, 120}, 60},
                          Case{"かんたんモード", {160, 60}, 40}}) {
        SCOPED_TRACE(c.text);
        auto* t = Label(c.text, c.box, {0, 0}, c.fontSize);
        StepFrames(1);
        Frame();
        const engine::Rect box = ScreenRect({0, 0}, c.box);
        EXPECT_GT(Inked(box), 40) << "drawn";
        // Nothing outside the box: above, below, left or right of it.
        EXPECT_EQ(Inked({0, 0, 540, box.y - 1}), 0);
        EXPECT_EQ(Inked({0, box.y + box.height + 1, 540, 960 - box.y - box.height - 1}), 0);
        EXPECT_EQ(Inked({0, 0, box.x - 1, 960}), 0);
        EXPECT_EQ(Inked({box.x + box.width + 1, 0, 540 - box.x - box.width - 1, 960}), 0);
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(TextRenderTest, PreferredWidthComesFromTheFonts) {
    auto* wide = Label("WWWWWWWW", {100, 100}, {0, 0}, 50);
    auto* narrow = Label("iiiiiiii", {100, 100}, {0, 0}, 50);
    auto* arabic = Label(engine::text::ShapeArabic("مرحبا بالعالم"), {100, 100}, {0, 0}, 50);
    // The estimate gives every character the same width; the fonts do not.
    EXPECT_GT(wide->preferredWidth(), 2.5f * narrow->preferredWidth());
    EXPECT_GT(arabic->preferredWidth(), 50.f);
    engine::sdl::RenderStats s = frontend_->stats();
    EXPECT_GT(s.glyphLookups, 0);
    // Eight of the same letter: after the first, the cache answers.
    EXPECT_GE(s.glyphHits, 14);
}

TEST_F(TextRenderTest, ALabelNamingAMissingFontFallsBackAndSaysSoOnce) {
    auto* a = Label("Gold 120", {1000, 150}, {0, 300});
    auto* b = Label("Gold 120", {1000, 150}, {0, -300});
    a->font = b->font = "Fonts/NoSuchFont";
    StepFrames(1);
    Frame();
    Frame();
    EXPECT_GT(Inked(ScreenRect({0, 300}, {1000, 150})), 250);
    EXPECT_EQ(Inked(ScreenRect({0, 300}, {1000, 150})), Inked(ScreenRect({0, -300}, {1000, 150})));
    EXPECT_EQ(log_.Count("Fonts/NoSuchFont"), 1);
}

TEST_F(TextRenderTest, ArabicThatNobodyShapedIsShapedBeforeItIsDrawn) {
    // The same words given shaped and unshaped must come out the same; shaped text is not
    // shaped twice (that would reverse it back), even when it keeps a letter that has no joined
    // form (the lone hamza of "شراء").
    struct Case {
        std::string raw, text;
    };
    const std::string words = "العربية", hamza = "شراء سلاح";
    for (const Case& c : {Case{words, words}, Case{words, engine::text::ShapeArabic(words)},
                          Case{hamza, engine::text::ShapeArabic(hamza)}}) {
        const std::string& raw = c.raw;
        auto* reference = Label(raw, {600, 200}, {0, 400}, 100);  // shaped once, by the renderer
        auto* label = Label(c.text, {600, 200}, {0, -400}, 100);
        StepFrames(1);
        Frame();
        int differing = 0, ink = 0;
        for (int y = -50; y < 50; ++y)
            for (int x = -150; x < 150; ++x) {
                Rgba a = At({270.f + x, 680.f + y}), b = At({270.f + x, 280.f + y});
                differing += std::abs(a.r - b.r) > 60;
                ink += a.r > 100;
            }
        EXPECT_GT(ink, 300);
        EXPECT_LT(differing, 10);
        EXPECT_NEAR(label->preferredWidth(), reference->preferredWidth(), 0.5f);
        engine::DestroyImmediate(reference->gameObject());
        engine::DestroyImmediate(label->gameObject());
    }
}
