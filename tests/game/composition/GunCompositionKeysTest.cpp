// The merge board without a pointer: a gun picked up by a press and dropped by another, the focus
// moved between by the arrows or the d-pad, changes the board exactly as the same drag does, and
// the back key, a press on the held gun or leaving the page puts it back untouched.
#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/table/GunTable.h"
#include "game/ui/GunBackKey.h"
#include "tests/game/composition/BoardFixture.h"

using namespace testing_support;
using Direction = engine::Focus::Direction;
using engine::input::Sample;

namespace {

constexpr int kSell = -2;  // a drop on the sell area rather than a slot
const char* const kSellPath = "Canvas/SafeArea/GunCompositionLayer/delRT";

class GunCompositionKeysTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        engine::EventSystem::current();  // the focus listens from the first use of the event system
    }

    void Key(engine::input::Key key) {
        now_ += 0.01;
        auto& in = engine::input::Input::current();
        in.Push({Sample::Kind::KeyDown, now_, static_cast<int>(key)}, now_);
        in.Push({Sample::Kind::KeyUp, now_, static_cast<int>(key)}, now_);
        StepFrames(1);
    }
    void Pad(engine::input::PadButton button) {
        now_ += 0.01;
        auto& in = engine::input::Input::current();
        in.Push({Sample::Kind::PadDown, now_, static_cast<int>(button)}, now_);
        in.Push({Sample::Kind::PadUp, now_, static_cast<int>(button)}, now_);
        StepFrames(1);
    }

    // The keyboard's hands or the pad's: a direction and the confirm.
    struct Hands {
        std::function<void(Direction)> move;
        std::function<void()> confirm;
    };
    Hands Keyboard() {
        using K = engine::input::Key;
        return {[this](Direction d) {
                    static const K keys[] = {K::Up, K::Down, K::Left, K::Right};
                    Key(keys[static_cast<int>(d)]);
                },
                [this] { Key(K::Enter); }};
    }
    Hands Gamepad() {
        using P = engine::input::PadButton;
        return {[this](Direction d) {
                    static const P buttons[] = {P::DPadUp, P::DPadDown, P::DPadLeft, P::DPadRight};
                    Pad(buttons[static_cast<int>(d)]);
                },
                [this] { Pad(P::A); }};
    }

    // Steers the focus onto the widget one press at a time, as a player does by eye.
    bool FocusOn(const engine::Selectable* target, const Hands& hands) {
        engine::Focus& focus = engine::Focus::current();
        for (int i = 0; i < 20 && target; ++i) {
            if (focus.focused() == target && focus.shown()) return true;
            Direction d = Direction::Down;
            if (focus.focused() && focus.shown()) {
                const engine::Vec2 v = engine::EventSystem::ScreenPointOf(*target->gameObject()) -
                                       engine::EventSystem::ScreenPointOf(*focus.focused()->gameObject());
                d = std::fabs(v.y) > std::fabs(v.x) ? (v.y > 0 ? Direction::Up : Direction::Down)
                                                    : (v.x > 0 ? Direction::Right : Direction::Left);
            }
            hands.move(d);
        }
        return false;
    }
    engine::Selectable* Target(GunCompositionLayer* layer, int to) {
        return to == kSell ? static_cast<engine::Selectable*>(layer->delBtn) : layer->item(to)->pressBtn;
    }
    // Picks up the gun of `from` and drops it on `to` (a slot or kSell) by the hands alone.
    void PickAndDrop(GunCompositionLayer* layer, int from, int to, const Hands& hands) {
        ASSERT_TRUE(FocusOn(layer->item(from)->pressBtn, hands)) << "slot " << from << " out of reach";
        hands.confirm();
        ASSERT_EQ(layer->heldItem(), layer->item(from)) << "the press did not pick the gun up";
        ASSERT_TRUE(FocusOn(Target(layer, to), hands)) << "target " << to << " out of reach";
        hands.confirm();
        EXPECT_EQ(layer->heldItem(), nullptr);
    }

    static std::vector<int> Levels() {
        std::vector<int> out;
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) out.push_back(LevelAt(slot));
        return out;
    }

    double now_ = 1;
};

struct DropCase {
    const char* name;
    std::vector<int> levels;  // -99 stands for the top level
    int from, to;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class PickAndDropTest : public GunCompositionKeysTest, public testing::WithParamInterface<DropCase> {
protected:
    // The board of the case, with its top level filled in.
    void Lay() {
        const int top = GunTable::Instance()->GetGunDatas().Count();
        std::vector<int> levels = GetParam().levels;
        int best = 0;
        for (int& lv : levels) {
            if (lv == -99) lv = top;
            best = std::max(best, lv);
        }
        Board(levels, best);
    }
};

// Each drop by keys and by the pad leaves the board, the profile and the gold as the same drag
// leaves them on a fresh copy of the same board.
TEST_P(PickAndDropTest, ByKeysAndByPadTheBoardEndsAsTheSameDragLeavesIt) {
    const DropCase& c = GetParam();
    Lay();
    GunCompositionLayer* layer = Open();
    ASSERT_TRUE(layer);
    const std::vector<int> before = Levels();
    int64_t gold = GunGameData::GetMyGold();
    if (c.to == kSell)
        Drag(ScreenPointOf(SlotPath(c.from)), ScreenPointOf(kSellPath), 6);
    else
        DragSlot(c.from, c.to);
    StepFrames(2);
    const std::vector<int> dragged = Levels();
    const int64_t paid = GunGameData::GetMyGold() - gold;

    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "gamepad" : "keyboard");
        Lay();
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot)
            layer->item(slot)->RefreshData(GunCompositionUtil::GetGun(slot));
        ASSERT_EQ(Levels(), before);
        gold = GunGameData::GetMyGold();
        ASSERT_NO_FATAL_FAILURE(PickAndDrop(layer, c.from, c.to, pad ? Gamepad() : Keyboard()));
        StepFrames(2);
        EXPECT_EQ(Levels(), dragged);
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
            const GunData* shown = layer->item(slot)->data().gunData;
            EXPECT_EQ(shown ? shown->lv : -1, GunGameData::GetCompositionData(slot)) << "slot " << slot;
        }
        EXPECT_EQ(GunGameData::GetMyGold() - gold, paid) << "a sale pays what the drag's sale paid";
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, PickAndDropTest,
                         testing::Values(DropCase{"merge", {1, 1, 3}, 0, 1},
                                         DropCase{"move", {2, -1, 3}, 0, 1}, DropCase{"swap", {2, 5}, 1, 0},
                                         DropCase{"topLevelPairStays", {-99, -99}, 0, 1},
                                         DropCase{"sell", {2, 3}, 0, kSell}),
                         [](const auto& info) { return std::string(info.param.name); });

// The held gun is marked until it is dropped; the slot under the focus is lit as a drag's target
// is; the sell area is within the keys' reach only while a gun is held.
TEST_F(GunCompositionKeysTest, TheHeldGunIsMarkedAndTheChosenSlotLit) {
    Board({1, 2}, 2);
    GunCompositionLayer* layer = Open();
    const Hands keys = Keyboard();
    EXPECT_FALSE(engine::Focus::IsReachable(*layer->delBtn)) << "nothing to sell";
    ASSERT_TRUE(FocusOn(layer->item(0)->pressBtn, keys));
    keys.confirm();
    GunCompositionItem* held = layer->item(0);
    ASSERT_TRUE(held->held());
    EXPECT_GT(held->itemRT->localScale().x, 1.05f) << "the held gun is lifted";
    EXPECT_NE(held->frame->color, engine::Color::White()) << "and lit";
    EXPECT_TRUE(engine::Focus::IsReachable(*layer->delBtn));

    ASSERT_TRUE(FocusOn(layer->item(1)->pressBtn, keys));
    StepFrames(1);
    EXPECT_EQ(layer->item(1)->icon->color, (engine::Color{1, 0, 0, 1}));
    ASSERT_TRUE(FocusOn(layer->delBtn, keys));
    StepFrames(1);
    EXPECT_EQ(layer->item(1)->icon->color, engine::Color::White());
    EXPECT_EQ(layer->delImg->color, (engine::Color{0, 1, 0, 1}));

    ASSERT_TRUE(FocusOn(layer->item(1)->pressBtn, keys));
    keys.confirm();  // different levels: a swap
    EXPECT_EQ(LevelAt(0), 2);
    EXPECT_EQ(LevelAt(1), 1);
    EXPECT_FALSE(held->held());
    EXPECT_FLOAT_EQ(held->itemRT->localScale().x, 1.f);
    EXPECT_EQ(held->frame->color, engine::Color::White());
    EXPECT_EQ(layer->item(1)->icon->color, engine::Color::White());
    EXPECT_FALSE(engine::Focus::IsReachable(*layer->delBtn));
}

// Escape and the pad's B, a second press on the held gun and leaving the page each put the gun
// back where it was with the board untouched; only a gun on an open slot can be picked up.
TEST_F(GunCompositionKeysTest, BackPressingAgainOrLeavingPutsTheGunBack) {
    Board({1, 1, -1}, 1);
    GunCompositionLayer* layer = Open();
    const Hands keys = Keyboard();
    const std::vector<int> board = Levels();
    auto pickUp = [&] {
        ASSERT_TRUE(FocusOn(layer->item(0)->pressBtn, keys));
        keys.confirm();
        ASSERT_TRUE(layer->item(0)->held());
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"back key", [] { GunBackKey::Back(); }},
        {"pressed again", [&] { keys.confirm(); }},
        {"page left", [&] {
             layer->gameObject()->SetActive(false);
             layer->gameObject()->SetActive(true);
         }}};
    for (const auto& [name, putBack] : ways) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(pickUp());
        putBack();
        StepFrames(1);
        EXPECT_EQ(layer->heldItem(), nullptr);
        EXPECT_FALSE(layer->item(0)->held());
        EXPECT_EQ(Levels(), board);
        EXPECT_TRUE(engine::GameObject::Find("Canvas/SafeArea/GunCompositionLayer")->activeInHierarchy())
            << "the back key only put the gun down";
    }
    // An empty slot and a locked one give nothing to hold.
    ASSERT_TRUE(FocusOn(layer->item(2)->pressBtn, keys));
    keys.confirm();
    EXPECT_EQ(layer->heldItem(), nullptr);
    EXPECT_FALSE(layer->item(6)->pressBtn->IsInteractable()) << "a locked slot is pressed through its lock";
}

}  // namespace
