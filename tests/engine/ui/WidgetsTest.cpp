#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UITweens.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

class WidgetsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = MakeCanvas("Canvas", 0);
    }
    // Each change of the toggle appends its name and a sign to the log, "a+" for on and "a-" for
    // off, so one log shows the order of events across toggles. The listener keeps the log pointer
    // and must not outlive it. It is added after the group is set, so nothing fired by joining
    // would be logged.
    Toggle* MakeToggle(const std::string& name, Vec2 at, ToggleGroup* group, std::vector<std::string>* log) {
        auto* img = MakeImage(name, canvas, {100, 100}, at);
        auto* t = img->gameObject()->AddComponent<Toggle>();
        t->SetGroup(group);
        t->onValueChanged.AddListener([log, name](bool on) { log->push_back(name + (on ? "+" : "-")); });
        return t;
    }
    GameObject* canvas = nullptr;
};

TEST_F(WidgetsTest, ToggleGroupKeepsOneOnAndFiresOnlyOnRealChanges) {
    std::vector<std::string> log;
    auto* group = canvas->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a", {-200, 0}, group, &log);
    Toggle* b = MakeToggle("b", {200, 0}, group, &log);
    a->SetIsOn(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a+"}));

    a->SetIsOn(true);                        // already on: silent
    TapAt(ScreenPointOf(*a->gameObject()));  // a click on the one that is on cannot switch it off
    EXPECT_EQ(log, (std::vector<std::string>{"a+"}));
    EXPECT_TRUE(a->isOn());

    TapAt(ScreenPointOf(*b->gameObject()));
    // Turning b on switches a off first, and both changes are announced in that order.
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+"}));
    EXPECT_EQ(group->ActiveToggle(), b);

    // The silent setters move the "on" state from b back to a without reaching the listeners, so
    // the log stays at the three entries above.
    b->SetIsOnWithoutNotify(false);
    a->SetIsOnWithoutNotify(true);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(b->isOn());
}

TEST_F(WidgetsTest, ListenersCanBeRemovedAndAddedAgain) {
    auto* t = MakeImage("t", canvas, {10, 10})->gameObject()->AddComponent<Toggle>();
    int calls = 0;
    int id = t->onValueChanged.AddListener([&](bool) { ++calls; });
    t->SetIsOn(true);
    t->onValueChanged.RemoveListener(id);
    // Not heard by the removed listener, but still needed: the toggle has to be off for the later
    // SetIsOn(true) to be a real change that fires.
    t->SetIsOn(false);
    EXPECT_EQ(calls, 1);
    t->onValueChanged.AddListener([&](bool) { ++calls; });
    t->SetIsOn(true);
    EXPECT_EQ(calls, 2);

    // A listener that removes itself while the event runs does not disturb the others.
    UIEvent<> e;
    int other = 0, self = 0;
    // The id exists only once AddListener has returned, so the lambda captures this variable by
    // reference and reads it when the event runs.
    int selfId = 0;
    selfId = e.AddListener([&] {
        ++self;
        e.RemoveListener(selfId);
    });
    e.AddListener([&] { ++other; });
    e.Invoke();
    // The first run must still reach the second listener after the removal; this one shows that
    // the removal took hold, leaving self at 1 and other at 2.
    e.Invoke();
    EXPECT_EQ(self, 1);
    EXPECT_EQ(other, 2);
}

TEST_F(WidgetsTest, ColourTagsSplitTextIntoRuns) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> runs;  // text, hex colour
    };
    std::vector<Case> cases = {
        {"plain", {{"plain", "#FFFFFFFF"}}},
        {R"(Get <color="#FFEF1A">500</color> gold)",
         {{"Get ", "#FFFFFFFF"}, {"500", "#FFEF1AFF"}, {" gold", "#FFFFFFFF"}}},
        {"<color=#FF0000>red</color>", {{"red", "#FF0000FF"}}},
        {"<color=nope>x</color>", {{"<color=nope>x</color>", "#FFFFFFFF"}}},
        {"a</color>b", {{"a</color>b", "#FFFFFFFF"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto runs = ParseColorTags(c.text, Color::White());
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].first);
            EXPECT_EQ(runs[i].color.ToHex(), c.runs[i].second);
        }
    }
    auto* t = MakeRect("label", canvas, {100, 40})->AddComponent<Text>();
    t->text = R"(<color="#FFEF1A">abcd</color>)";
    t->fontSize = 20;
    EXPECT_EQ(t->PlainText(), "abcd");
    EXPECT_GT(t->preferredWidth(), 0);
    Text::SetMeasurer([](const Text&, const std::string& plain, int size) {
        return 0.5f * static_cast<float>(size * plain.size());
    });
    EXPECT_FLOAT_EQ(t->preferredWidth(), 40);
    Text::SetMeasurer(nullptr);
}

// A best-fit label keeps its size while its text fits its box and shrinks, never below its
// minimum, when a language's word or line does not; one without best fit never changes size.
TEST_F(WidgetsTest, ABestFitLabelShrinksOnlyAsFarAsItsTextNeeds) {
    // Half an em per byte: a word of n letters is n * size / 2 wide.
    Text::SetMeasurer([](const Text&, const std::string& plain, int size) {
        return 0.5f * static_cast<float>(size * plain.size());
    });
    struct Case {
        const char* text;
        Vec2 box;
        bool bestFit;
        int drawn;
    };
    for (const Case& c : {
             Case{"Free", {150, 100}, true, 36},       // 72 wide: fits as designed
             Case{"Besplatno", {150, 100}, true, 32},  // 9 letters in 98 % of 150
             Case{"Besplatno", {150, 100}, false, 36},
             Case{"Very very long words", {150, 70}, true, 29},           // two lines of ten letters in 70
             Case{"Unbreakablewordofmanyletters", {150, 100}, true, 20},  // never below the minimum
             Case{"Two\nlines", {150, 60}, true, 34},  // two lines in 60, a quarter line of slack
         }) {
        SCOPED_TRACE(c.text);
        auto* label = MakeRect("fit", canvas, c.box)->AddComponent<Text>();
        label->text = c.text;
        label->fontSize = 36;
        label->bestFit = c.bestFit;
        EXPECT_EQ(label->drawnFontSize(), c.drawn);
        EXPECT_FLOAT_EQ(label->preferredWidth(), label->WidthAt(label->PlainText(), c.drawn));
    }
    // The fit follows the text and the box.
    auto* label = MakeRect("follows", canvas, {150, 100})->AddComponent<Text>();
    label->fontSize = 36;
    label->bestFit = true;
    label->text = "Besplatno";
    EXPECT_EQ(label->drawnFontSize(), 32);
    label->text = "Free";
    EXPECT_EQ(label->drawnFontSize(), 36);
    label->text = "Besplatno";
    label->rectTransform()->SetSizeDelta({300, 100});
    EXPECT_EQ(label->drawnFontSize(), 36);
    Text::SetMeasurer(nullptr);
}

// The player's text size grows every label as far as its box holds it, and never below the size
// it has at 100 %: a label with room takes the whole scale, a full one stays as it was (or shrinks
// by its best fit as before), and a change of scale is taken at once.
TEST_F(WidgetsTest, TheTextScaleGrowsLabelsOnlyAsFarAsTheirBoxesHoldThem) {
    Text::SetMeasurer([](const Text&, const std::string& plain, int size) {
        return 0.5f * static_cast<float>(size * plain.size());
    });
    struct Case {
        const char* text;
        Vec2 box;
        bool bestFit;
        float scale;
        int drawn;
    };
    for (const Case& c : {
             Case{"Free", {150, 100}, false, 1.25f, 45},      // room for the whole scale
             Case{"Free", {150, 100}, true, 1.5f, 54},        // 108 wide at 54
             Case{"Freedom", {150, 100}, false, 1.5f, 42},    // 7 letters: the width stops it at 42
             Case{"Besplatno", {150, 100}, true, 1.5f, 32},   // no room at 36 already: best fit as at 100 %
             Case{"Besplatno", {150, 100}, false, 1.5f, 36},  // never smaller than its own size
             Case{"Free", {150, 100}, false, 3.f, 54},        // clamped to 150 %
             Case{"Free", {150, 100}, false, 0.5f, 36},       // and to 100 %
         }) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.scale));
        Text::SetTextScale(c.scale);
        auto* label = MakeRect("scaled", canvas, c.box)->AddComponent<Text>();
        label->text = c.text;
        label->fontSize = 36;
        label->bestFit = c.bestFit;
        EXPECT_EQ(label->drawnFontSize(), c.drawn);
    }
    auto* label = MakeRect("live", canvas, {150, 100})->AddComponent<Text>();
    label->text = "Free";
    label->fontSize = 36;
    Text::SetTextScale(1);
    EXPECT_EQ(label->drawnFontSize(), 36);
    Text::SetTextScale(1.5f);
    EXPECT_EQ(label->drawnFontSize(), 54) << "a fit worked out before the change is not kept";
    Text::SetTextScale(1);
    Text::SetMeasurer(nullptr);
}

TEST_F(WidgetsTest, CanvasGroupsMultiplyAlpha) {
    auto* outer = MakeRect("outer", canvas, {100, 100});
    auto* img = MakeImage("img", outer, {10, 10});
    img->color.a = 0.5f;
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    // The image's own alpha is multiplied by that of the group above it: 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(img->EffectiveAlpha(), 0.25f);
    // The inner group cuts the chain, so the outer 0.5 no longer counts and the image's own 0.5 is
    // left.
    img->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(img->EffectiveAlpha(), 0.5f);
}

TEST_F(WidgetsTest, SliderFollowsTheDragAndFiresOnChange) {
    auto* s = MakeImage("slider", canvas, {400, 40})->gameObject()->AddComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The slider spans x 340..740 on screen; press at its left quarter and drag to its right end.
    Drag({440, 960}, {740, 960}, 3);
    EXPECT_FLOAT_EQ(s->value(), 10);
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.front(), 3);  // a quarter of 0..10 is 2.5, rounded away from zero
    s->SetValue(10);
    EXPECT_FLOAT_EQ(seen.back(), 10);
    size_t n = seen.size();
    // The value is already 10, so setting it again must add no event.
    s->SetValue(10);
    EXPECT_EQ(seen.size(), n);
}

TEST_F(WidgetsTest, HorizontalLayoutPlacesActiveChildrenAndReLaysWhenEnabled) {
    auto* row = MakeRect("row", canvas, {1000, 100});
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = 10;
    layout->paddingLeft = 20;
    auto* a = MakeRect("a", row, {100, 50});
    auto* b = MakeRect("b", row, {200, 50});
    auto* c = MakeRect("c", row, {50, 50});
    StepFrames(1);
    // Corner 0 gives the left edge here; further down, corner 2 gives the right edge and corner 1
    // the top.
    auto left = [](GameObject* g) {
        return static_cast<RectTransform*>(g->transform())->GetWorldCorners()[0].x;
    };
    // The row is 1000 wide and centred, so it starts at -500. Padding puts a at -500 + 20 = -480,
    // b follows at -480 + 100 + 10 = -370 and c at -370 + 200 + 10 = -160.
    EXPECT_FLOAT_EQ(left(a), -480);
    EXPECT_FLOAT_EQ(left(b), -370);
    EXPECT_FLOAT_EQ(left(c), -160);

    layout->SetEnabled(false);
    b->SetActive(false);
    StepFrames(1);
    EXPECT_FLOAT_EQ(left(c), -160);  // a disabled layout leaves things be
    layout->SetEnabled(true);
    // Enabling lays the row out at once, with no frame in between: c moves into the place of the
    // hidden b.
    EXPECT_FLOAT_EQ(left(c), -370);
    // A hidden child adds neither its width nor a gap, so one spacing remains between a and c.
    EXPECT_FLOAT_EQ(layout->preferredWidth(), 20 + 100 + 10 + 50);

    // Right to left the row runs from its right end: the first child stands at the right.
    static_cast<RectTransform*>(row->transform())->SetMirrored(true);
    layout->SetLayoutHorizontal();
    auto right = [](GameObject* g) {
        return static_cast<RectTransform*>(g->transform())->GetWorldCorners()[2].x;
    };
    // Mirrored, the left padding is taken from the right end: 500 - 20 = 480.
    EXPECT_FLOAT_EQ(right(a), 480);
    EXPECT_FLOAT_EQ(right(c), 480 - 100 - 10);
}

// Rows of a column stand one under the other from its top, whatever their pivots, and follow a
// row that is hidden or grows.
TEST_F(WidgetsTest, VerticalLayoutStacksActiveChildrenFromTheTop) {
    auto* column = MakeRect("column", canvas, {600, 800});
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    layout->spacing = 10;
    layout->paddingTop = 20;
    layout->childAlignment = TextAnchor::UpperCenter;
    auto* a = MakeRect("a", column, {500, 100});
    auto* b = MakeRect("b", column, {400, 50});
    // Puts b's pivot on its top left corner. A layout that lined up pivots instead of edges would
    // misplace this row.
    static_cast<RectTransform*>(b->transform())->SetPivot({0, 1});
    auto* c = MakeRect("c", column, {300, 80});
    StepFrames(1);
    auto top = [](GameObject* g) {
        return static_cast<RectTransform*>(g->transform())->GetWorldCorners()[1].y;
    };
    auto centre = [](GameObject* g) {
        auto k = static_cast<RectTransform*>(g->transform())->GetWorldCorners();
        return (k[0].x + k[2].x) / 2;
    };
    // The column is 800 high and centred, so its top is at 400; the three rows start at 380, 270
    // and 210.
    EXPECT_FLOAT_EQ(top(a), 400 - 20);
    EXPECT_FLOAT_EQ(top(b), 400 - 20 - 100 - 10);
    EXPECT_FLOAT_EQ(top(c), 400 - 20 - 100 - 10 - 50 - 10);
    for (GameObject* g : {a, b, c}) EXPECT_FLOAT_EQ(centre(g), 0) << g->name();
    EXPECT_FLOAT_EQ(layout->preferredHeight(), 20 + 100 + 10 + 50 + 10 + 80);

    b->SetActive(false);
    // Both changes reach the layout in one frame: b's 50 and its gap drop out while a doubles,
    // which puts c at 400 - 20 - 200 - 10 = 170.
    static_cast<RectTransform*>(a->transform())->SetSizeDelta({500, 200});
    StepFrames(1);
    EXPECT_FLOAT_EQ(top(c), 400 - 20 - 200 - 10);
}

TEST_F(WidgetsTest, ImageTakesItsSpriteFromAnAtlasByName) {
    TempDir dir;
    // The last two numbers of the entry are the sprite's width and height, which SetNativeSize
    // applies below.
    WriteFile(dir / "Atlas/test.json", R"({ "sprites": { "icn_zs1": [0, 0, 64, 32] } })");
    Resources::SetRoots({dir.path()});
    auto* img = MakeImage("img", canvas, {10, 10});
    EXPECT_TRUE(img->SetSprite("Atlas/test", "icn_zs1"));
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->sprite->name, "icn_zs1");
    img->SetNativeSize();
    EXPECT_EQ(static_cast<RectTransform*>(img->transform())->sizeDelta(), (Vec2{64, 32}));
    // A failed lookup also clears the sprite that was set before, so the image does not go on
    // showing the old one.
    EXPECT_FALSE(img->SetSprite("Atlas/test", "missing"));
    EXPECT_FALSE(img->sprite);
    EXPECT_FALSE(img->SetSprite("Atlas/none", "icn_zs1"));

    auto bad = Template::Parse(
        R"({ "name": "x", "rect": {}, "components": [ { "type": "Image", "atlas": "Atlas/test",
        "sprite": "nope" } ] })",
        "test/bad");
    // The template parses, since parsing does not look the sprite up. The bad name surfaces on
    // instantiation, which gives null and logs the sprite and atlas.
    EXPECT_EQ(Instantiate(*bad, canvas->transform()), nullptr);
    EXPECT_TRUE(log_.Contains("no sprite 'nope' in atlas 'Atlas/test'"));
}

TEST_F(WidgetsTest, FadesAndSizesTweenUiState) {
    auto* img = MakeImage("img", canvas, {100, 100});
    auto* label = MakeRect("label", canvas, {100, 40})->AddComponent<Text>();
    auto* group = canvas->AddComponent<CanvasGroup>();
    // Linear easing makes the halfway values plain arithmetic. After 0.5 s the image has gone from
    // 1 to 0.5, the label from 1 to 0.75 and the width from 100 to 200, while the half-second
    // group fade is complete.
    DOFade(img, 0, 1)->SetEase(Ease::Linear);
    DOFade(label, 0.5f, 1)->SetEase(Ease::Linear);
    DOFade(group, 0, 0.5f)->SetEase(Ease::Linear);
    DOSizeDelta(static_cast<RectTransform*>(img->transform()), {300, 100}, 1)->SetEase(Ease::Linear);
    StepSeconds(0.5f);
    EXPECT_NEAR(img->color.a, 0.5f, 1e-3);
    EXPECT_NEAR(label->color.a, 0.75f, 1e-3);
    EXPECT_NEAR(group->alpha, 0, 1e-3);
    EXPECT_NEAR(static_cast<RectTransform*>(img->transform())->sizeDelta().x, 200, 1e-2);
    // The label goes while half of its fade is still to run; the image's fade must carry on to its
    // end regardless.
    Destroy(label->gameObject());
    StepSeconds(1);  // the label's fade dies with it
    EXPECT_NEAR(img->color.a, 0, 1e-4);
}

// The search box: a press selects it, typed text lands at the end (several letters at once, any
// script), backspace takes back one letter however many bytes it has, the placeholder shows only
// while it is empty and unselected, and a press elsewhere or Enter ends the edit.
TEST_F(WidgetsTest, AnInputFieldTakesTypingWhileSelected) {
    auto tmpl = Template::Parse(R"({ "name": "search", "rect": { "size": [600, 100] },
        "components": [ { "type": "Image" }, { "type": "InputField", "characterLimit": 8 } ],
        "children": [ { "name": "Text", "rect": {}, "components": [ { "type": "Text" } ] },
                      { "name": "Placeholder", "rect": {}, "components": [ { "type": "Text", "text": "Song" } ] } ] })",
                                "test/search");
    auto* field = Instantiate(*tmpl, canvas->transform())->GetComponent<InputField>();
    MakeImage("elsewhere", canvas, {200, 200}, {0, -600});
    auto* shown = field->FindChild<Text>("Text");
    auto* placeholder = field->FindChild<GameObject>("Placeholder");
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    EventSystem& es = EventSystem::current();

    es.TypeText("lost");
    // Text typed with nothing selected is dropped rather than kept for later: the field starts
    // from "Ca" once it is tapped.
    StepFrames(1);
    EXPECT_EQ(field->text(), "") << "not selected: nothing lands";
    EXPECT_TRUE(placeholder->activeSelf());

    ASSERT_TRUE(Tap("Canvas/search"));
    EXPECT_TRUE(field->isFocused());
    EXPECT_FALSE(placeholder->activeSelf());
    es.TypeText("Ca");
    // The last letter takes two bytes in UTF-8, so the single backspace below has to remove both
    // of them.
    es.TypeText("f\xC3\xA9");
    StepFrames(1);
    EXPECT_EQ(field->text(), "Caf\xC3\xA9");
    EXPECT_EQ(shown->text, "Caf\xC3\xA9|") << "a caret while selected";
    es.PressEditKey(EditKey::Backspace);
    StepFrames(1);
    EXPECT_EQ(field->text(), "Caf");
    // Five two-byte letters and eight ASCII characters make 13, and 3 + 13 exceeds 8. The input is
    // refused whole: the first five would have fitted exactly, yet none is added.
    es.TypeText("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 toolong");
    StepFrames(1);
    EXPECT_EQ(field->text(), "Caf") << "past the limit of 8 letters nothing is added";
    // One event per accepted TypeText call or edit key, even for two calls in the same frame, and
    // none for the refused input.
    EXPECT_EQ(changes, (std::vector<std::string>{"Ca", "Caf\xC3\xA9", "Caf"}));

    ASSERT_TRUE(Tap("Canvas/elsewhere"));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(shown->text, "Caf");
    EXPECT_EQ(ends, (std::vector<std::string>{"Caf"}));
    ASSERT_TRUE(Tap("Canvas/search"));
    es.PressEditKey(EditKey::Enter);
    StepFrames(1);
    EXPECT_FALSE(field->isFocused());
    // Setting the text of an unselected field updates the placeholder at once, without a frame.
    field->SetText("");
    EXPECT_TRUE(placeholder->activeSelf());
}
