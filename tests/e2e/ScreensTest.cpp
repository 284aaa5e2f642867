// The real screens drawn by the software renderer over the packed content, at fixed steps: the
// main screen at the design size and on a wider window, the result of an autoplayed tutorial, the
// settings page in Arabic, and a tour of every other screen a player reaches by taps. Each screen
// is checked where its live widgets stand (ink where a label or an icon must show, everything on
// screen, no label spilling out of its box, no label written over a mark) rather than pixel for
// pixel. With SHOOTER_SHOTS_DIR set,
// every screen is also written there as PNG, which is how the layout is looked at.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "engine/assets/Resources.h"
#include "engine/autoplay/AutoplayBot.h"
#include "engine/input/Input.h"
#include "engine/platform/BuildSettings.h"
#include "engine/sdl/Frontend.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/composition/GunCompositionItem.h"
#include "game/composition/GunCompositionLayer.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/mainui/ComMarquee.h"
#include "game/playflow/GameOverLayer.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/GunRewardUtil.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/song/GunSongChapter.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/ui/GunBackKey.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunQuitLayer.h"
#include "tests/e2e/HomeList.h"
#include "tests/e2e/LabelRules.h"
#include "tests/game/boot/PackedGame.h"

using namespace testing_support;

namespace {

constexpr const char* kMain = "Canvas/SafeArea/GunMainLayer";

std::string Tab(const char* name) {
    return std::string(kMain) + "/bottomTrans/" + name;
}

// An axis-aligned rectangle in screen pixels, origin top-left as the captured picture has it.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << "]";
}

// The object's scene path, for messages.
std::string PathOf(const engine::GameObject& go) {
    std::string path = go.name();
    for (const engine::GameObject* p = go.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

class ScreensTest : public packed_test::PackedGameTest {
protected:
    void TearDown() override {
        frontend_.reset();
        PackedGameTest::TearDown();
    }

    // The surface is opened before the first scene so the canvases lay out for its size.
    void Open(int width = 540, int height = 960) {
        std::string error;
        frontend_ = engine::sdl::Frontend::OpenOffscreen(width, height, &error);
        ASSERT_TRUE(frontend_) << error;
        frontend_->SetDrawEveryFrame(false);
    }

    // A profile past the tutorial boots straight to the main screen; the day's login offer that
    // opens over it is put away, as a player closing it would.
    void BootToMain() {
        GunGameData::IsGuide(0);
        ASSERT_TRUE(Boot());
        // The start-up sequence reads and deciphers the content on the network thread.
        ASSERT_TRUE(StepUntilReal([] { return Live(kMain); }, 120));
        StepFrames(5);
        CloseDailyLogin();
    }
    static void CloseDailyLogin() {
        if (Live("Canvas_High/UIDailyLoginLayer")) {
            Tap("Canvas_High/UIDailyLoginLayer/root/closeBtn");
            StepSeconds(1);
        }
    }
    static bool Live(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        return go && go->activeInHierarchy();
    }
    // Taps a widget and lets its screen come up (open animations included).
    static void Press(const std::string& path, float settle = 1) {
        ASSERT_TRUE(Live(path)) << "nothing to tap at " << path;
        Tap(path);
        StepSeconds(settle);
    }

    // Draws the scenes as they stand; with SHOOTER_SHOTS_DIR set, writes the picture there too.
    void Shot(const std::string& name) {
        frontend_->DrawNow();
        pixels_ = frontend_->Capture();
        if (const char* dir = std::getenv("SHOOTER_SHOTS_DIR"); dir && *dir) {
            std::filesystem::create_directories(dir);
            std::string error;
            EXPECT_TRUE(frontend_->SavePng(std::filesystem::path(dir) / (name + ".png"), &error)) << error;
        }
    }

    // Where a widget stands on the captured picture.
    Box BoxOf(const engine::GameObject& go) const {
        const engine::Rect r = ScreenRectOf(go);
        const int h = pixels_.height;
        return {int(r.x), h - int(r.y + r.height), int(r.x + r.width), h - int(r.y)};
    }
    Box BoxOf(const std::string& path) const {
        engine::GameObject* go = engine::GameObject::Find(path);
        EXPECT_TRUE(go) << "no object at " << path;
        return go ? BoxOf(*go) : Box{};
    }

    // Pixels of the box that stand out from its most common colour: a label's letters over its
    // plate, an icon over its bar. A blank or flat region has none.
    int Ink(Box b) const {
        std::map<uint32_t, int> counts;
        std::vector<uint32_t> seen;
        for (int y = std::max(0, b.y0); y < std::min(pixels_.height, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(pixels_.width, b.x1); ++x) {
                const uint32_t p = pixels_.At(x, y) | 0xFF;
                ++counts[p];
                seen.push_back(p);
            }
        if (seen.empty()) return 0;
        const uint32_t mode = std::max_element(counts.begin(), counts.end(), [](auto& l, auto& r) {
                                  return l.second < r.second;
                              })->first;
        auto channel = [](uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
        int n = 0;
        for (uint32_t p : seen) {
            int d = 0;
            for (int s : {24, 16, 8}) d += std::abs(channel(p, s) - channel(mode, s));
            if (d > 60) ++n;
        }
        return n;
    }
    int Ink(const std::string& path) const { return Ink(BoxOf(path)); }
    // The frame drawn with and without the label, so what its letters change can be told from
    // what lies under them.
    std::pair<engine::sdl::Pixels, engine::sdl::Pixels> WithAndWithout(engine::Text& label) {
        frontend_->DrawNow();
        engine::sdl::Pixels with = frontend_->Capture();
        label.SetEnabled(false);
        frontend_->DrawNow();
        engine::sdl::Pixels without = frontend_->Capture();
        label.SetEnabled(true);
        return {std::move(with), std::move(without)};
    }
    // Pixels of the label's box that its letters change: a plate or a bar behind the label counts
    // for nothing.
    int LabelInk(engine::Text& label) {
        const Box b = BoxOf(*label.gameObject());
        const auto [with, without] = WithAndWithout(label);
        int n = 0;
        for (int y = std::max(0, b.y0); y < std::min(with.height, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(with.width, b.x1); ++x)
                n += with.At(x, y) != without.At(x, y);
        return n;
    }
    // Columns of the label's box where its letters share the width with a light mark drawn under
    // them (a badge's chevrons, an icon) rather than standing on the plain plate alone. Columns,
    // not pixels: white letters over white chevrons change nothing where they cross. Only marks
    // lighter than the plate count, so the darker row around a badge's rounded end does not.
    int LetteringOverInk(engine::Text& label) {
        const Box b = BoxOf(*label.gameObject());
        const auto [with, without] = WithAndWithout(label);
        auto diff = [](uint32_t p, uint32_t q) {
            int d = 0;
            for (int s : {24, 16, 8}) d += std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
            return d;
        };
        auto lightness = [](uint32_t p) {
            return int(p >> 24) + int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF);
        };
        const int x0 = std::max(0, b.x0), x1 = std::min(with.width, b.x1);
        std::vector<bool> letters(size_t(std::max(0, x1 - x0))), marks(letters.size());
        for (int y = std::max(0, b.y0); y < std::min(with.height, b.y1); ++y) {
            std::map<uint32_t, int> counts;
            for (int x = x0; x < x1; ++x) ++counts[without.At(x, y)];
            if (counts.empty()) continue;
            const uint32_t plate = std::max_element(counts.begin(), counts.end(), [](auto& l, auto& r) {
                                       return l.second < r.second;
                                   })->first;
            for (int x = x0; x < x1; ++x) {
                if (diff(with.At(x, y), without.At(x, y)) > 60) letters[size_t(x - x0)] = true;
                if (lightness(without.At(x, y)) - lightness(plate) > 90) marks[size_t(x - x0)] = true;
            }
        }
        int n = 0;
        for (size_t i = 0; i < letters.size(); ++i) n += letters[i] && marks[i];
        return n;
    }
    // Design units as pixels of the picture: a tolerance that means the same on every window.
    int Pixels(float units) const {
        auto* canvas = GunLayerManager::canvas();
        return std::max(1, static_cast<int>(units * (canvas ? canvas->scaleFactor() : 0.5f)));
    }
    int LabelInk(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        auto* label = go ? go->GetComponent<engine::Text>() : nullptr;
        EXPECT_TRUE(label) << "no label at " << path;
        return label ? LabelInk(*label) : 0;
    }

    // The layout rules every screen keeps, over every active label and button under `root`:
    // on screen, and no label's text spilling out of its box once wrapped at its spaces as the
    // renderer does (a word wider than the box, or more lines than the box is tall). Marquee
    // names scroll on purpose, and so does the content of a page dragged up and down (`scrolls`,
    // a path under `root`), which need only keep within the screen's width.
    void ExpectLaidOut(const std::string& root, const std::string& scrolls = {}) {
        engine::GameObject* go = engine::GameObject::Find(root);
        ASSERT_TRUE(go && go->activeInHierarchy()) << root << " is not open";
        label_rules::Expect(*go, pixels_.width, pixels_.height);
        const engine::Transform* content = scrolls.empty() ? nullptr : go->transform()->Find(scrolls);
        Walk(*go, [&](engine::GameObject& g) {
            bool scrolled = false;
            for (const engine::Transform* t = g.transform(); t && content && !scrolled; t = t->parent())
                scrolled = t == content;
            auto* label = g.GetComponent<engine::Text>();
            if (!label && !g.GetComponent<engine::Button>()) return;
            if (label && label->PlainText().empty()) return;
            const Box b = BoxOf(g);
            EXPECT_TRUE(b.x0 >= -1 && b.x1 <= pixels_.width + 1 &&
                        (scrolled || (b.y0 >= -1 && b.y1 <= pixels_.height + 1)))
                << PathOf(g) << " stands off screen at " << b;
            if (!label || g.GetComponentInParent<ComMarquee>()) return;
            const engine::Vec2 box = static_cast<engine::RectTransform*>(g.transform())->size();
            const int lines = WrappedLines(*label, box.x + 2);
            EXPECT_GT(lines, 0) << PathOf(g) << " \"" << label->PlainText()
                                << "\" has a word wider than its box";
            const float size = static_cast<float>(label->drawnFontSize());
            EXPECT_LE(lines * size * label->lineSpacing, box.y + size * 0.25f)
                << PathOf(g) << " \"" << label->PlainText() << "\" needs " << lines << " lines in a box "
                << box.y << " tall";
        });
    }
    // Lines of the label wrapped to `width` at spaces; 0 when one word alone is wider. Scripts
    // written without spaces (CJK, Thai) break anywhere and only count their explicit lines.
    static int WrappedLines(engine::Text& label, float width) {
        const std::string plain = label.PlainText();
        const int size = label.drawnFontSize();
        auto measure = [&](const std::string& s) { return label.WidthAt(s, size); };
        int lines = 0;
        std::istringstream paragraphs(plain);
        for (std::string paragraph; std::getline(paragraphs, paragraph);) {
            ++lines;
            const bool breaksAnywhere = std::any_of(paragraph.begin(), paragraph.end(), [](char c) {
                return static_cast<unsigned char>(c) == 0xE0 || static_cast<unsigned char>(c) >= 0xE3;
            });
            if (breaksAnywhere) continue;
            std::istringstream words(paragraph);
            std::string line;
            for (std::string word; words >> word;) {
                if (measure(word) > width) return 0;
                if (!line.empty() && measure(line + " " + word) > width) {
                    ++lines;
                    line = word;
                } else {
                    line = line.empty() ? word : line + " " + word;
                }
            }
        }
        return lines;
    }
    // Every button of the screen is within reach: a press at its centre reaches it (no ad, veil
    // or bar over it, nothing past the window's edge), and that is the set the keys and a pad
    // move the focus among. A list's rows count once they stand whole in its view (the focus
    // scrolls the others in); a catcher behind a pop-up that covers the window is the back key's.
    void ExpectReachable(const std::string& root) {
        engine::GameObject* go = engine::GameObject::Find(root);
        ASSERT_TRUE(go && go->activeInHierarchy()) << root << " is not open";
        // The ads standing over the screens: the banner and the medium rectangle.
        std::vector<engine::GameObject*> ads;
        for (const char* view : {"Canvas_High/HouseBanner", "Canvas_High/HouseMRec"})
            if (Live(view)) ads.push_back(engine::GameObject::Find(view));
        Walk(*go, [&](engine::GameObject& g) {
            for (auto& c : g.components()) {
                auto* s = dynamic_cast<engine::Selectable*>(c.get());
                if (!s || !s->IsInteractable()) continue;
                const Box b = BoxOf(g);
                // What shows of it, a list or a mask cutting the rest.
                Box shown = b;
                for (const engine::GameObject* p = g.parent(); p; p = p->parent())
                    if (engine::RectMask2D::Clips(*p)) {
                        const Box m = BoxOf(*p);
                        shown = {std::max(shown.x0, m.x0), std::max(shown.y0, m.y0), std::min(shown.x1, m.x1),
                                 std::min(shown.y1, m.y1)};
                    }
                for (engine::GameObject* view : ads) {
                    const Box ad = BoxOf(*view);
                    const bool overlaps = shown.x1 > ad.x0 + 1 && shown.x0 < ad.x1 - 1 &&
                                          shown.y1 > ad.y0 + 1 && shown.y0 < ad.y1 - 1;
                    EXPECT_FALSE(overlaps && DrawnOver(*view, g))
                        << PathOf(g) << " at " << shown << " lies under an ad at " << ad;
                }
                const Box column = BoxOf(*label_rules::RootCanvas(g)->gameObject());
                if ((b.x1 - b.x0) * (b.y1 - b.y0) > 0.9 * (column.x1 - column.x0) * (column.y1 - column.y0))
                    continue;
                if (auto* list = g.GetComponentInParent<engine::ScrollList>()) {
                    const Box view = BoxOf(*list->gameObject());
                    if (b.x0 < view.x0 || b.x1 > view.x1 || b.y0 < view.y0 || b.y1 > view.y1) continue;
                }
                if (engine::Focus::IsReachable(*s)) continue;
                std::vector<engine::RaycastResult> hits;
                engine::EventSystem::current().RaycastAll(engine::EventSystem::ScreenPointOf(g), hits);
                ADD_FAILURE() << PathOf(g) << " at " << b << " cannot be reached: "
                              << (hits.empty() ? std::string("nothing is hit there")
                                               : PathOf(*hits.front().gameObject) + " lies over it");
            }
        });
    }
    // The keys' own way with what is not a button: a focused slider moves by Right and Left (and
    // so by the d-pad, which is the same move); Enter on a focused text field starts typing, an
    // arrow ends it. Each is left as it was found.
    void ExpectOperableByKeys(const std::string& root) {
        engine::GameObject* go = engine::GameObject::Find(root);
        ASSERT_TRUE(go && go->activeInHierarchy()) << root << " is not open";
        engine::Focus& focus = engine::Focus::current();
        engine::EventSystem& events = engine::EventSystem::current();
        auto key = [](engine::input::Key k) {
            static double now = 1000;
            now += 0.01;
            auto& in = engine::input::Input::current();
            in.Push({engine::input::Sample::Kind::KeyDown, now, static_cast<int>(k)}, now);
            in.Push({engine::input::Sample::Kind::KeyUp, now, static_cast<int>(k)}, now);
            StepFrames(1);
        };
        std::vector<engine::Selectable*> controls;
        Walk(*go, [&](engine::GameObject& g) {
            for (auto& c : g.components())
                if (auto* s = dynamic_cast<engine::Selectable*>(c.get());
                    s && (dynamic_cast<engine::Slider*>(s) || dynamic_cast<engine::InputField*>(s)) &&
                    engine::Focus::IsReachable(*s))
                    controls.push_back(s);
        });
        for (engine::Selectable* s : controls) {
            SCOPED_TRACE(PathOf(*s->gameObject()));
            if (auto* slider = dynamic_cast<engine::Slider*>(s)) {
                const float was = slider->value();
                focus.SetFocus(slider);
                key(engine::input::Key::Right);
                if (slider->value() == was) key(engine::input::Key::Left);  // it stood at the top
                EXPECT_NE(slider->value(), was) << "the keys do not move the slider";
                slider->SetValue(was);
            } else if (auto* field = dynamic_cast<engine::InputField*>(s)) {
                const bool typing = field->isFocused();
                events.SetSelected(nullptr);
                focus.SetFocus(field);
                key(engine::input::Key::Enter);
                EXPECT_TRUE(field->isFocused()) << "Enter does not start typing in the field";
                key(engine::input::Key::Down);
                EXPECT_FALSE(field->isFocused()) << "an arrow does not end the edit";
                if (typing) field->ActivateInputField();
            }
        }
        focus.Clear();
    }
    // Whether `top` is drawn over `below`: a canvas of a higher order, or on the same canvas a
    // later screen.
    static bool DrawnOver(const engine::GameObject& top, const engine::GameObject& below) {
        engine::Canvas* a = label_rules::RootCanvas(top);
        engine::Canvas* b = label_rules::RootCanvas(below);
        if (!a || !b) return false;
        if (a != b) return a->sortingOrder > b->sortingOrder;
        auto screenOf = [a](const engine::GameObject& g) {
            const engine::GameObject* s = &g;
            while (s->parent() && s->parent() != a->gameObject()) s = s->parent();
            return s->transform()->GetSiblingIndex();
        };
        return screenOf(top) > screenOf(below);
    }
    static void Walk(engine::GameObject& go, const std::function<void(engine::GameObject&)>& visit) {
        if (!go.activeInHierarchy()) return;
        visit(go);
        for (int i = 0; i < go.transform()->childCount(); ++i)
            Walk(*go.transform()->GetChild(i)->gameObject(), visit);
    }

    static GunSongChapter* Chapter() { return e2e_test::ChapterCard(); }
    static std::vector<UISongItem*> VisibleRows() {
        std::vector<UISongItem*> rows;
        engine::GameObject* list = GunMainLayer::s_instance->songLayer->gameObject();
        Walk(*list, [&](engine::GameObject& g) {
            if (auto* row = g.GetComponent<UISongItem>()) rows.push_back(row);
        });
        return rows;
    }

    std::unique_ptr<engine::sdl::Frontend> frontend_;
    engine::sdl::Pixels pixels_;
};

// The main screen at the design size and on a wider window: both bars, the chapter card and
// every song row in sight show their figures and labels, and nothing stands off screen.
class MainScreenTest : public ScreensTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MainScreenTest, BarsCardAndRowsShowTheirFiguresWithinTheWindow) {
    const auto [width, height] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(width, height));
    ASSERT_NO_FATAL_FAILURE(BootToMain());
    GunGameData::ChangeMyGold(1234);
    StepFrames(2);
    ASSERT_NE(Chapter(), nullptr);
    StepFrames(2);
    Shot("main_" + std::to_string(width) + "x" + std::to_string(height));

    const std::string top = std::string(kMain) + "/top";
    for (const char* figure : {"diamond/text_diamond", "gold/text_gold", "star/text_star", "lv/text_lv"}) {
        SCOPED_TRACE(figure);
        EXPECT_GT(LabelInk(top + "/" + figure), 15);
    }
    EXPECT_GT(Ink(top + "/gold/icon"), 100);
    for (const char* tab : GunMainLayer::kTabButtons) {
        SCOPED_TRACE(tab);
        EXPECT_GT(Ink(Tab(tab) + "/Image"), 100);
        EXPECT_GT(LabelInk(Tab(tab) + "/label"), 15);
    }
    GunSongChapter* card = Chapter();
    EXPECT_GT(
        LabelInk(*card->gameObject()->transform()->Find("title")->gameObject()->GetComponent<engine::Text>()),
        30);
    const auto rows = VisibleRows();
    ASSERT_GE(rows.size(), 3u);
    for (UISongItem* row : rows) {
        SCOPED_TRACE(PathOf(*row->gameObject()));
        const Box b = BoxOf(*row->gameObject());
        // Rows the list has scrolled partly under the bars are not looked at.
        if (b.y0 < BoxOf(top).y1 || b.y1 > BoxOf(std::string(kMain) + "/bottomTrans").y0) continue;
        EXPECT_GT(LabelInk(*row->songNameTxt), 30);
        EXPECT_GT(LabelInk(*row->difficlutTxt), 15);
        EXPECT_LT(LetteringOverInk(*row->difficlutTxt), Pixels(12))
            << "the level's name is written over its chevrons";
    }
    ExpectLaidOut(kMain);
}

INSTANTIATE_TEST_SUITE_P(Windows, MainScreenTest,
                         testing::Values(std::pair{540, 960}, std::pair{800, 960}, std::pair{1280, 720},
                                         std::pair{1080, 2400}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// The result of the tutorial song, autoplayed: the song's name, its three stars, the gold earned
// and the top bar's coin all show, and its buttons stand on screen. A rating prompt that comes up
// over it is closed first, as the player would.
TEST_F(ScreensTest, ResultOfAnAutoplayedTutorialShowsStarsAndGold) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(GunGameData::IsGuide(), 1);
    ASSERT_TRUE(Boot());
    GunAutoplaySource source;
    engine::GameObject* bot = engine::GameObject::Create("Autoplay");
    engine::Engine::Instance().MarkPersistent(bot);
    bot->AddComponent<engine::autoplay::AutoplayBot>()->SetSource(&source);
    ASSERT_TRUE(StepUntilReal(
        [] {
            const char* card = "Canvas_High/GuideLayer/root/continueBtn";
            if (Live(card)) Tap(card);
            return static_cast<bool>(GameOverLayer::s_instance);
        },
        240));
    const std::string over = "Canvas/SafeArea/GameOverLayer";
    ASSERT_TRUE(StepUntilReal(
        [&] {
            if (Live("Canvas_High/GunRateLayer")) Tap("Canvas_High/GunRateLayer/root/closeBtn");
            return Live(over + "/bottonRoot/backBtn");
        },
        60));
    for (int i = 0; i < 30; ++i) {
        if (Live("Canvas_High/GunRateLayer")) Tap("Canvas_High/GunRateLayer/root/closeBtn");
        StepSeconds(0.1f);
    }
    Shot("result");

    EXPECT_GT(LabelInk(over + "/result/text_songName"), 60);
    for (const char* star : {"star1", "star2", "star3"}) {
        SCOPED_TRACE(star);
        EXPECT_GT(Ink(over + "/result/starLst/" + star), 200);
        // Earned stars show in full gold, not dimmed by the cheer band behind them.
        const Box b = BoxOf(over + "/result/starLst/" + star);
        const uint32_t centre = pixels_.At((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
        EXPECT_GT(int(centre >> 24), 220) << std::hex << centre;
        EXPECT_GT(int((centre >> 16) & 0xFF), 170) << std::hex << centre;
    }
    EXPECT_GT(LabelInk(over + "/result/text_gold"), 30);
    EXPECT_GT(Ink(over + "/top/gold/icon"), 100);
    EXPECT_EQ(engine::GameObject::Find(over + "/top/gold/text_gold")->GetComponent<engine::Text>()->text,
              GunCommonUtil::NumberFormat(static_cast<double>(GunGameData::GetMyGold()), 1))
        << "the currency bar shows the balance the play was credited to";
    for (const char* b : {"backBtn", "replayBtn", "nextBtn"})
        EXPECT_GT(LabelInk(over + "/bottonRoot/" + b + "/label"), 30) << b;
    // The song list below scrolls; its rows only need to keep within the width.
    ExpectLaidOut(over, "songListContent");
}

// The settings page after the player picks Arabic from the language list: the title and the
// tab labels are re-drawn in Arabic letters, joined (presentation forms), where the English
// ones stood.
TEST_F(ScreensTest, SettingsInArabicDrawTheirTitleAndTabsInArabicLetters) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(BootToMain());
    Press(Tab("btn_set"));
    const std::string set = std::string(kMain) + "/childRoot/GunSetLayer/panel";
    Shot("settings_english");
    const Box title = BoxOf(set + "/title");
    const std::vector<uint32_t> english = pixels_.rgba;
    Press(set + "/btn_language");
    Press("Canvas_High/GunLanguageLayer/panel/root/Arabic");
    if (Live("Canvas_High/GunLanguageLayer")) Press("Canvas_High/GunLanguageLayer/panel/backbtn");
    ASSERT_EQ(GunGameData::Language(), "Arabic");
    Shot("settings_arabic");

    // Arabic presentation forms, U+FE70 to U+FEFF, are the three-byte sequences EF B9 B0 to EF BB BF.
    auto joinedArabic = [](const std::string& s) {
        for (size_t i = 0; i + 2 < s.size(); ++i) {
            const auto a = uint8_t(s[i]), b = uint8_t(s[i + 1]), c = uint8_t(s[i + 2]);
            if (a == 0xEF && ((b == 0xB9 && c >= 0xB0) || b == 0xBA || b == 0xBB)) return true;
        }
        return false;
    };
    auto* titleText = engine::GameObject::Find(set + "/title")->GetComponent<engine::Text>();
    EXPECT_TRUE(joinedArabic(titleText->text)) << titleText->text;
    EXPECT_GT(LabelInk(*titleText), 60);
    int changed = 0;
    for (int y = std::max(0, title.y0); y < title.y1; ++y)
        for (int x = std::max(0, title.x0); x < title.x1; ++x)
            if (pixels_.At(x, y) != english[size_t(y) * size_t(pixels_.width) + size_t(x)]) ++changed;
    EXPECT_GT(changed, 60) << "the title's pixels did not change with its language";
    auto* songs = engine::GameObject::Find(Tab("btn_song") + "/label")->GetComponent<engine::Text>();
    EXPECT_TRUE(joinedArabic(songs->text)) << songs->text;
    EXPECT_GT(LabelInk(*songs), 15);
    ExpectLaidOut(set);
}

// Every other screen a player reaches by taps, in English and in Arabic (laid out right to left),
// on the phone's portrait window and a wider one: each opens and shows its title or figures, and
// its labels keep the layout rules (LabelRules.h): apart from each other, inside what they are
// drawn on and the window, none cut off.
class TourTest : public ScreensTest,
                 public testing::WithParamInterface<std::tuple<const char*, std::pair<int, int>>> {
protected:
    // The screen at `root` as it stands now: drawn (and kept when SHOOTER_SHOTS_DIR is set) and
    // measured.
    void Look(const std::string& name, const std::string& root) {
        SCOPED_TRACE(name);
        const auto [width, height] = std::get<1>(GetParam());
        Shot(name + "_" + std::get<0>(GetParam()) + "_" + std::to_string(width) + "x" +
             std::to_string(height));
        engine::GameObject* go = engine::GameObject::Find(root);
        ASSERT_TRUE(go && go->activeInHierarchy()) << root << " is not open";
        label_rules::Expect(*go, pixels_.width, pixels_.height);
        ExpectReachable(root);
        ExpectOperableByKeys(root);
    }
};

TEST_P(TourTest, EveryScreenKeepsItsLabelsApartInsideTheirPlacesAndWhole) {
    const auto [language, size] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(size.first, size.second));
    GunGameData::KeyCnt(3);
    GunGameData::Language(language);
    ASSERT_NO_FATAL_FAILURE(BootToMain());
    ASSERT_EQ(engine::Canvas::layoutRightToLeft(), std::string(language) == "Arabic");
    const std::string child = std::string(kMain) + "/childRoot/";
    Look("main", kMain);
    // A level's name stands clear of its badge's chevrons, from whichever side the row reads.
    for (UISongItem* row : VisibleRows()) {
        SCOPED_TRACE(PathOf(*row->gameObject()));
        if (BoxOf(*row->gameObject()).y1 > BoxOf(std::string(kMain) + "/bottomTrans").y0) continue;
        EXPECT_LT(LetteringOverInk(*row->difficlutTxt), Pixels(12))
            << "the level's name is written over its chevrons";
    }

    Press(Tab("btn_shop"));
    EXPECT_GT(LabelInk(child + "ShopLayer/title"), 60);
    // A desktop sells nothing: the page says where more songs come from here.
    EXPECT_GT(LabelInk(child + "ShopLayer/ownSongs"), 60) << "the shop page is empty";
    Look("shop", kMain);

    Press(Tab("btn_search"));
    EXPECT_GT(LabelInk(child + "SearchLayer/title"), 60);
    Look("search", kMain);
    engine::EventSystem::current().TypeText("r");
    StepFrames(2);
    Look("search_typed", kMain);

    Press(Tab("btn_gun"));
    const std::string board = child + "GunCompositionLayer";
    EXPECT_GT(LabelInk(board + "/bottom/bugGunBtn/buyNumText"), 15);
    // The best gun's model shows in its panel over the board.
    EXPECT_GT(Ink(BoxOf(board + "/dragPanel")), 400) << "the gun showcase is empty";
    Look("guns", kMain);
    // The board is this profile's, slot by slot, not one left over from an earlier start.
    auto* layer = engine::GameObject::Find(board)->GetComponent<GunCompositionLayer>();
    ASSERT_NE(layer, nullptr);
    int guns = 0;
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int stored = GunGameData::GetCompositionData(slot);
        const GunData* shown = layer->item(slot)->data().gunData;
        EXPECT_EQ(shown ? shown->lv : -1, stored);
        if (stored == -1) continue;
        ++guns;
        EXPECT_EQ(layer->item(slot)->lv->text, engine::text::Format("{0:d2}", stored));
    }
    EXPECT_GT(guns, 0) << "a new profile starts with guns on its board";
    // A gun picked up by the focus's press: lifted, every slot still in reach and the sell area
    // with them; the back key puts it down again.
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        if (!layer->item(slot)->data().gunData) continue;
        engine::Focus::current().SetFocus(layer->item(slot)->pressBtn);
        engine::Focus::current().Submit();
        StepFrames(2);
        break;
    }
    ASSERT_NE(layer->heldItem(), nullptr) << "the focus's press picked no gun up";
    Look("guns_held", kMain);
    EXPECT_TRUE(engine::Focus::IsReachable(*layer->delBtn)) << "the sell area out of reach with a gun held";
    GunBackKey::Back();
    StepFrames(1);
    EXPECT_EQ(layer->heldItem(), nullptr);
    EXPECT_TRUE(Live(board));
    engine::Focus::current().Clear();

    Press(board + "/top/illustratedBtn");
    const std::string book = "Canvas/SafeArea/GunIllustratedLayer";
    ASSERT_TRUE(Live(book));
    EXPECT_GT(LabelInk(book + "/title"), 60);
    Look("book", book);
    engine::EventSystem::current().Scroll(ScreenPointOf(book), {0, -6});
    StepFrames(2);
    Look("book_scrolled", book);
    Press(book + "/closeBtn");
    EXPECT_FALSE(Live(book));

    Press(Tab("btn_set"));
    const std::string set = child + "GunSetLayer/panel";
    Look("settings", kMain);
    Press(set + "/btn_language");
    EXPECT_GT(LabelInk("Canvas_High/GunLanguageLayer/panel/root/Arabic/mLanguageName"), 30);
    Look("languages", "Canvas_High/GunLanguageLayer");
    Press("Canvas_High/GunLanguageLayer/panel/backbtn");
    EXPECT_FALSE(Live("Canvas_High/GunLanguageLayer"));
    // The audio offset calibration lies over the settings and goes away by its close button.
    Press(set + "/btn_offset");
    Look("calibration", child + "GunSetLayer/calibratePanel");
    ExpectLaidOut(child + "GunSetLayer/calibratePanel");
    EXPECT_GT(LabelInk(child + "GunSetLayer/calibratePanel/content/hint"), 60);
    Press(child + "GunSetLayer/calibratePanel/content/btn_close");
    EXPECT_FALSE(Live(child + "GunSetLayer/calibratePanel"));
    Press(set + "/btn_rate");
    EXPECT_GT(LabelInk("Canvas_High/GunRateLayer/root/content/title"), 60);
    Look("rating", "Canvas_High/GunRateLayer");
    Press("Canvas_High/GunRateLayer/root/closeBtn");

    Press(Tab("btn_song"));
    GunSongChapter* card = Chapter();
    ASSERT_NE(card, nullptr);
    // No stars yet: the star reward only says so.
    TapAt(ScreenPointOf(*card->btn_starReward->gameObject()));
    StepSeconds(0.3f);
    engine::GameObject* tip = nullptr;
    Walk(*engine::GameObject::Find("Canvas_High"), [&](engine::GameObject& g) {
        if (g.name() == "GunTipWindow") tip = &g;
    });
    ASSERT_NE(tip, nullptr) << "no tip came up";
    EXPECT_GT(LabelInk(PathOf(*tip) + "/Text"), 60);
    Look("tip", PathOf(*tip));
    StepSeconds(3);

    TapAt(ScreenPointOf(*card->btn_keyReward->gameObject()));
    StepSeconds(1);
    const std::string keys = "Canvas/SafeArea/GunKeyCollectLayer";
    ASSERT_TRUE(Live(keys));
    EXPECT_GT(LabelInk(keys + "/content/top/title"), 60);
    Look("keys", keys);
    // Leaving with the keys unused asks first; the question is a screen of its own.
    Press(keys + "/content/closeBtn");
    const std::string leave = "Canvas_High/GunConfirmLayer";
    ASSERT_TRUE(Live(leave));
    ASSERT_TRUE(Live(keys)) << "nothing is left before the answer";
    EXPECT_GT(LabelInk(leave + "/panel/question"), 60);
    Look("leave the chests", leave);
    Press(leave + "/panel/btn_ok");
    EXPECT_FALSE(Live(keys));

    card = Chapter();
    TapAt(ScreenPointOf(*card->gameObject()->transform()->Find("btn_dailyLogin")->gameObject()));
    StepSeconds(1);
    const std::string login = "Canvas_High/UIDailyLoginLayer";
    ASSERT_TRUE(Live(login));
    EXPECT_GT(LabelInk(login + "/root/title"), 60);
    Look("login", login);
    Press(login + "/root/rewardRoot/card1", 3);
    ASSERT_TRUE(GunRewardLayer::s_instance) << "claiming the day's reward shows no reward";
    const std::string reward = PathOf(*GunRewardLayer::s_instance->gameObject());
    EXPECT_GT(LabelInk(reward + "/root/title"), 60);
    Look("reward", reward);
    GunRewardLayer::s_instance->OnClickClose();
    StepSeconds(1);

    // The announcements of a new charm and of a new gun level, as a login card and the merge
    // board make them.
    for (const char* kind : {"8", "6"}) {
        GunRewardUtil::ShowRewardLayer(kind, "2", true);
        StepSeconds(1.5f);
        ASSERT_TRUE(GunSpecialRewardLayer::s_instance) << kind;
        const std::string special = PathOf(*GunSpecialRewardLayer::s_instance->gameObject());
        EXPECT_GT(LabelInk(special + "/root/title"), 60);
        if (std::string(kind) == "6") {
            EXPECT_GT(Ink(BoxOf(special + "/root/renderTextureRoot")), 300)
                << "the new gun's preview is empty";
        }
        Look(std::string("special_") + kind, special);
        GunSpecialRewardLayer::s_instance->OnClickClose();
        StepSeconds(1);
    }

    // Back on the songs, the back key asks before quitting.
    CloseDailyLogin();
    GunBackKey::Back();
    StepSeconds(0.5f);
    ASSERT_TRUE(GunQuitLayer::s_instance);
    Look("quit", PathOf(*GunQuitLayer::s_instance->gameObject()));
    GunBackKey::Back();
    StepSeconds(0.5f);

    // A play: its ready panel, the pause screen, the relive offer after a death (a bot that
    // misses everything), and the result.
    UISongItem* row = e2e_test::SongRow(1);
    ASSERT_NE(row, nullptr);
    TapAt(ScreenPointOf(*row->playBtn->gameObject()));
    const std::string hud = "Canvas/SafeArea/GunGameUILayer";
    ASSERT_TRUE(StepUntilReal([&] { return Live(hud + "/readyPanel/btn_start"); }, 60));
    StepSeconds(1);
    Look("ready", hud);
    Press(hud + "/readyPanel/btn_start");
    GunBackKey::Back();
    StepSeconds(0.5f);
    ASSERT_TRUE(Live("Canvas_High/GunGamePauseLayer")) << "the back key pauses a play";
    Look("pause", "Canvas_High/GunGamePauseLayer");
    GunBackKey::Back();
    StepWallSeconds(3.5f);  // the lead-in counts 3-2-1 in wall time before the play goes on
    GunAutoplaySource source;
    engine::GameObject* bot = engine::GameObject::Create("Autoplay");
    auto* autoplay = bot->AddComponent<engine::autoplay::AutoplayBot>();
    autoplay->accuracy = 0;
    autoplay->SetSource(&source);
    ASSERT_TRUE(StepUntil([] { return Live("Canvas_High/GameReliveLayer/content/tr_exit"); }, 90));
    Look("relive", "Canvas_High/GameReliveLayer");
    Press("Canvas_High/GameReliveLayer/content/tr_exit");
    const std::string over = "Canvas/SafeArea/GameOverLayer";
    ASSERT_TRUE(StepUntil(
        [&] {
            if (Live("Canvas_High/GunRateLayer")) Tap("Canvas_High/GunRateLayer/root/closeBtn");
            return Live(over + "/bottonRoot/backBtn");
        },
        20));
    StepSeconds(1);
    Look("result", over);
    engine::DestroyImmediate(bot);
}

// The house ads over the screens they come with, on every window shape: the bottom banner over a
// play's pause screen and the result, and the full-screen ad after the result,
// whose close button and labels stay in the window. No button of those screens lies under the
// banner, and the ad's own buttons are within reach.
class AdsOverScreensTest : public ScreensTest, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // House ads that fill at once and count down briefly, so the screens meet them quickly.
        auto doc = nlohmann::json::parse(ReadFile(packed_test::Packaged() / "settings.json"));
        doc["contentServerUrl"] = serverUrl_;
        doc["revenue"]["configHost"] = "";
        auto& house = doc["ads"]["house"];
        house["initLatency"] = 0.01;
        for (const char* f : {"rewarded", "interstitial", "appOpen", "banner", "mrec"}) {
            house[f]["latency"] = 0.01;
            house[f]["fillRate"] = 1.0;
        }
        house["interstitialSeconds"] = 0.5;
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(doc.dump(), "test settings"));
    }
    static bool Banner() { return Live("Canvas_High/HouseBanner"); }
    void Look(const std::string& name, const std::string& root) {
        SCOPED_TRACE(name);
        Shot("ads_" + name + "_" + std::to_string(GetParam().first) + "x" +
             std::to_string(GetParam().second));
        engine::GameObject* go = engine::GameObject::Find(root);
        ASSERT_TRUE(go && go->activeInHierarchy()) << root << " is not open";
        label_rules::Expect(*go, pixels_.width, pixels_.height);
        ExpectReachable(root);
    }
};

TEST_P(AdsOverScreensTest, NoButtonLiesUnderAnAdAndTheAdsCanBeClosed) {
    const auto [width, height] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(width, height));
    GunGameData::GameSceneEnterCnt(5);
    ASSERT_NO_FATAL_FAILURE(BootToMain());
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Ads/AdsManager");
    ASSERT_TRUE(tmpl);
    engine::Engine::Instance().MarkPersistent(engine::Instantiate(tmpl));
    // The banner is made a second after the network is up, hidden until a screen asks for it.
    ASSERT_TRUE(StepUntilReal(
        [] { return engine::GameObject::Find("Canvas_High")->transform()->Find("HouseBanner"); }, 30));

    UISongItem* row = e2e_test::SongRow(1);
    ASSERT_NE(row, nullptr);
    TapAt(ScreenPointOf(*row->playBtn->gameObject()));
    const std::string hud = "Canvas/SafeArea/GunGameUILayer";
    ASSERT_TRUE(StepUntilReal([&] { return Live(hud + "/readyPanel/btn_start"); }, 60));
    StepSeconds(1);
    Press(hud + "/readyPanel/btn_start");
    GunBackKey::Back();
    ASSERT_TRUE(StepUntilReal([&] { return Live("Canvas_High/GunGamePauseLayer") && Banner(); }, 10));
    StepSeconds(0.5f);
    Look("pause", "Canvas_High/GunGamePauseLayer");
    Press("Canvas_High/GunGamePauseLayer/panel/btn_exit");
    const std::string over = "Canvas/SafeArea/GameOverLayer";
    ASSERT_TRUE(StepUntilReal([&] { return Live("Canvas_High/HouseAdLayer"); }, 20))
        << "no ad after the result";
    StepWallSeconds(0.7f);  // its countdown, in real time
    Look("interstitial", "Canvas_High/HouseAdLayer");
    Press("Canvas_High/HouseAdLayer/btn_Close");
    ASSERT_TRUE(StepUntil(
        [&] {
            if (Live("Canvas_High/GunRateLayer")) Tap("Canvas_High/GunRateLayer/root/closeBtn");
            return Live(over + "/bottonRoot/backBtn") && !Live("Canvas_High/HouseAdLayer") && Banner();
        },
        20));
    StepSeconds(1);
    Look("result", over);
}

INSTANTIATE_TEST_SUITE_P(Windows, AdsOverScreensTest,
                         testing::Values(std::pair{540, 960}, std::pair{800, 600}, std::pair{1280, 720},
                                         std::pair{1920, 1080}, std::pair{2560, 1080}, std::pair{1080, 2400}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// The phone's portrait window, the desktop's landscape ones from 4:3 to 21:9 and a 9:20 phone,
// in a left-to-right script, a right-to-left one, one written without spaces and a long-worded one.
using Window = std::pair<int, int>;
std::string TourName(const testing::TestParamInfo<std::tuple<const char*, Window>>& info) {
    const Window size = std::get<1>(info.param);
    return std::string(std::get<0>(info.param)) + "_" + std::to_string(size.first) + "x" +
           std::to_string(size.second);
}
INSTANTIATE_TEST_SUITE_P(LanguagesAndWindows, TourTest,
                         testing::Combine(testing::Values("English", "Arabic", "Japanese", "Russian"),
                                          testing::Values(Window{540, 960}, Window{800, 600},
                                                          Window{1280, 720}, Window{1920, 1080},
                                                          Window{2560, 1080}, Window{1080, 2400})),
                         TourName);

}  // namespace
