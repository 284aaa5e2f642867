// Merge, move, swap, buy and sell on the board, driven through the screen's own widgets and real
// drags, heard through the real effect players.
#include "engine/anim/Animator.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "game/book/GunIllustratedGroup.h"
#include "game/book/GunIllustratedItem.h"
#include "game/book/GunIllustratedLayer.h"
#include "game/table/GunTable.h"
#include "tests/game/composition/BoardFixture.h"

using namespace testing_support;

// Each test lays out slots with Board (levels by slot, -1 for empty, then the best level so far),
// opens the screen with Open, and acts through Tap or DragSlot as a player would. Results are then
// read from several sides: LevelAt for the slot, GunGameData for the saved profile, and analytics,
// Tips, Playing and rewards for what the screen reported, said, played and handed out.
class GunCompositionRulesTest : public BoardTest {};

TEST_F(GunCompositionRulesTest, BuyingWithEveryOpenSlotTakenChangesNothing) {
    Board({1, 2, 3, 3, 2, 1}, 3);  // slots 0..5 open and full; 6, 7 ad-locked, 8.. level-locked
    GunCompositionLayer* layer = Open();
    ASSERT_TRUE(layer);
    // Plenty of gold leaves the lack of a free slot as the only reason for the purchase to fail.
    // The balance is read after this grant so that the comparison below covers the tap alone.
    GunGameData::ChangeMyGold(1000000);
    const int64_t gold = GunGameData::GetMyGold();
    ASSERT_TRUE(Tap("Canvas/SafeArea/GunCompositionLayer/bottom/bugGunBtn"));
    EXPECT_EQ(GunGameData::GetMyGold(), gold);
    // The locked slots are empty too, so a search for a free slot that ignored the locks would put
    // the gun here.
    for (int slot = 6; slot < GunCompositionUtil::SlotCount; ++slot) EXPECT_EQ(LevelAt(slot), -1) << slot;
    EXPECT_EQ(analytics->Count("product", "cost_coin"), 0);
    EXPECT_TRUE(Tips().empty()) << "a full board says nothing";
}

TEST_F(GunCompositionRulesTest, BuyingPutsTheOfferInTheFirstFreeOpenSlotAndPaysItsPrice) {
    Board({1, -1, 2}, 2);
    GunCompositionLayer* layer = Open();
    // 150 pays for one gun at 100 but not for two, so the same wallet serves both the accepted and
    // the refused tap.
    GunGameData::ChangeMyGold(150);
    ASSERT_EQ(layer->curBuyData()->lv, 1);
    ASSERT_EQ(layer->buyCost(), 100);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GunCompositionLayer/bottom/bugGunBtn"));
    // Slot 1 is the gap between the guns in slots 0 and 2: the search goes by slot order and does
    // not append after the last gun.
    EXPECT_EQ(LevelAt(1), 1);
    EXPECT_EQ(GunGameData::GetCompositionData(1), 1) << "the board is kept in the profile";
    EXPECT_EQ(GunGameData::GetMyGold(), 50);
    EXPECT_TRUE(Playing("gunLoading"));
    const AnalyticsCall* cost = analytics->Last("product", "cost_coin");
    ASSERT_TRUE(cost);
    EXPECT_EQ(FindProp(*cost, "way")->ToText(), "weapons");
    EXPECT_EQ(FindProp(*cost, "num")->ToText(), "100");

    // Slot 3 is free and open, so only the price can stop this second purchase.
    ASSERT_TRUE(Tap("Canvas/SafeArea/GunCompositionLayer/bottom/bugGunBtn"));  // 50 < 100
    EXPECT_EQ(LevelAt(3), -1);
    EXPECT_EQ(GunGameData::GetMyGold(), 50);
    EXPECT_EQ(Tips(), std::vector<std::string>{Localized("Not Enough Coins")});
}

TEST_F(GunCompositionRulesTest, MergeThatBeatsTheMaximumPlaysSoundFiveReportsAndRewardsAfterHalfASecond) {
    Board({3, 3}, 3);
    GunCompositionLayer* layer = Open();
    // The gun from slot 1 lands on its equal in slot 0. The merged gun stays in the target slot
    // and the source slot is emptied.
    DragSlot(1, 0);
    EXPECT_EQ(LevelAt(0), 4);
    EXPECT_EQ(layer->item(0)->ani->GetCurrentAnimatorStateInfo().name, "merge");
    EXPECT_EQ(LevelAt(1), -1);
    EXPECT_EQ(GunGameData::CurMaxGunLv(), 4);
    EXPECT_TRUE(Playing("merge_5"));
    EXPECT_TRUE(Playing("new_item"));
    const AnalyticsCall* merged = analytics->Last("product", "megre_weapon");
    ASSERT_TRUE(merged);
    EXPECT_EQ(FindProp(*merged, "lv")->ToText(), "4");
    const AnalyticsCall* userLv = analytics->Last("product", "user_lv");
    ASSERT_TRUE(userLv);
    EXPECT_EQ(FindProp(*userLv, "value")->ToText(), "4");

    // Input stays off until the reward pop-up takes over.
    EXPECT_FALSE(engine::GameObject::Find("Canvas")->GetComponent<engine::GraphicRaycaster>()->enabled());
    // The two steps bracket the half second: nothing at 0.4 s, exactly one reward by 0.6 s.
    StepSeconds(0.4f);
    EXPECT_TRUE(rewards.empty());
    StepSeconds(0.2f);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].types, "6");
    EXPECT_EQ(rewards[0].values, "4");
    EXPECT_FALSE(rewards[0].isOnlyShow);
}

TEST_F(GunCompositionRulesTest, MergeSoundFallsWithDistanceBelowTheMaximum) {
    // The sound depends on how far the made gun, level + 1, is below the best. Level 2 at max 6
    // makes a 3, three below, for merge_1; at max 5 it is two below, for merge_2; at max 4 one
    // below, for merge_3. Level 3 at max 4 equals the best, for merge_4. Level 1 at max 9 is seven
    // below and still gets merge_1, the bottom of the scale.
    struct Case {
        int level, maxLv;
        const char* sound;
    } cases[] = {
        {2, 6, "merge_1"}, {2, 5, "merge_2"}, {2, 4, "merge_3"}, {3, 4, "merge_4"}, {1, 9, "merge_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " at max " + std::to_string(c.maxLv));
        // Sounds left from the previous case would otherwise satisfy the Playing check of this
        // one.
        GunAudioScript::getAudioScript()->stopSound();
        // Written by key because the CurMaxGunLv setter only raises the value, while these cases
        // also lower it, from 6 to 5 to 4.
        GunGameData::SetInt("CurMaxGunLv", c.maxLv);
        GunCompositionUtil::SetGun(0, GunTable::Instance()->GetGunData(c.level));
        GunCompositionUtil::SetGun(1, GunTable::Instance()->GetGunData(c.level));
        // The merge is called directly, without opening the screen, so the choice of sound is
        // tested apart from dragging.
        const GunData* made = GunCompositionUtil::CompositionGun(0, 1);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->lv, c.level + 1);
        EXPECT_TRUE(Playing(c.sound)) << ::testing::PrintToString(PlayingSounds());
        EXPECT_EQ(GunGameData::CurMaxGunLv(), c.maxLv) << "a merge below the maximum raises nothing";
    }
}

TEST_F(GunCompositionRulesTest, LeavingLevelOneIsSilent) {
    Board({1, 1}, 1);
    Open();
    DragSlot(1, 0);
    EXPECT_EQ(LevelAt(0), 2);
    EXPECT_EQ(GunGameData::CurMaxGunLv(), 2);
    EXPECT_FALSE(Playing("new_item"));
    // The maximum did rise from 1 to 2, yet this first step is not reported as a new user level.
    EXPECT_EQ(analytics->Count("product", "user_lv"), 0);
    // A full second is twice the usual wait for a reward, so an empty list means that none is
    // coming, not that it is late.
    StepSeconds(1);
    EXPECT_TRUE(rewards.empty());
    EXPECT_TRUE(engine::GameObject::Find("Canvas")->GetComponent<engine::GraphicRaycaster>()->enabled());
}

// The first merge leaves level 1 without a fanfare, but from then on the level-2 gun is the
// player's: its bonuses on the board and in the play, and its place in the book.
TEST_F(GunCompositionRulesTest, LeavingLevelOneHandsOutLevelTwosBonusesAtOnce) {
    Board({1, 1}, 1);
    ASSERT_EQ(GunCompositionUtil::GetCurMaxGunData()->lv, 1);
    Open();
    DragSlot(1, 0);
    ASSERT_EQ(GunGameData::CurMaxGunLv(), 2);
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->lv, 2);
    // The label shows the coin multiplier of the best gun as a percentage, and it must change with
    // the merge, without reopening the screen.
    EXPECT_EQ(engine::GameObject::Find("Canvas/SafeArea/GunCompositionLayer/top/coinBuffTxt")
                  ->GetComponent<engine::Text>()
                  ->text,
              "110%");
    ASSERT_TRUE(Tap("Canvas/SafeArea/GunCompositionLayer/top/illustratedBtn"));
    const std::string guns = "Canvas/SafeArea/GunIllustratedLayer/groupView/groupRoot/GunIllustratedGunGroup";
    EXPECT_EQ(engine::GameObject::Find(guns + "/cnt")->GetComponent<engine::Text>()->text,
              "2/" + std::to_string(GunTable::Instance()->GetGunDatas().Count()));
    auto* book =
        engine::GameObject::Find("Canvas/SafeArea/GunIllustratedLayer")->GetComponent<GunIllustratedLayer>();
    ASSERT_FALSE(book->illustratedGroups.empty());
    // Items are counted from 0, so index 1 is the level 2 gun. An active mask is what makes an
    // item look locked.
    const GunIllustratedItem* second = book->illustratedGroups[0]->IllustratedItems.at(1);
    EXPECT_TRUE(second->root->activeSelf() && !second->mask->activeSelf())
        << "the player's own gun shows as locked";
}

TEST_F(GunCompositionRulesTest, DropsMoveOntoEmptySwapDifferentLevelsAndLeaveTopLevelPairsAlone) {
    // The number of table rows serves as the highest level, which holds as long as levels run from
    // 1 without gaps.
    const int top = GunTable::Instance()->GetGunDatas().Count();
    Board({2, 5, -1, top, top}, top);
    Open();
    DragSlot(0, 2);  // onto an empty slot
    EXPECT_EQ(LevelAt(0), -1);
    EXPECT_EQ(LevelAt(2), 2);
    // After the first drag slot 2 holds the 2 and slot 1 the 5, so this swap leaves 2 in slot 1
    // and 5 in slot 2.
    DragSlot(2, 1);  // different levels change places
    EXPECT_EQ(LevelAt(1), 2);
    EXPECT_EQ(LevelAt(2), 5);
    // The guns are equal, but no level above them exists to merge into, so the drop must neither
    // merge nor lose one.
    DragSlot(4, 3);  // two guns of the top level stay
    EXPECT_EQ(LevelAt(3), top);
    EXPECT_EQ(LevelAt(4), top);
    EXPECT_EQ(analytics->Count("product", "megre_weapon"), 0);
    // Every slot is back in its place under the grid.
    engine::Transform* grid =
        engine::GameObject::Find("Canvas/SafeArea/GunCompositionLayer/gunItemRoot")->transform();
    // A drag that left an item outside the grid, or put it back at another index, would show up in
    // the count or in the names.
    ASSERT_EQ(grid->childCount(), GunCompositionUtil::SlotCount);
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot)
        EXPECT_EQ(grid->GetChild(slot)->gameObject()->name(), "item" + std::to_string(slot));
}

TEST_F(GunCompositionRulesTest, LockedSlotsRefuseDrops) {
    // Slot 6 waits for an ad, slot 8 for level 4.
    Board({3, 3}, 3);
    Open();
    for (int locked : {6, 8}) {
        SCOPED_TRACE(locked);
        DragSlot(0, locked);
        EXPECT_EQ(LevelAt(0), 3);
        EXPECT_EQ(LevelAt(locked), -1);
    }
    // The refused drop must not have opened the lock either.
    EXPECT_EQ(GunGameData::GetGunItemUnlockType(6), static_cast<int>(eGunItemUnlockType::eAdClose));
}

TEST_F(GunCompositionRulesTest, DraggedGunOverASlotTintsItRedAndTheSellAreaGreen) {
    Board({1, 2}, 2);
    Open();
    // The pointer events are sent one by one because the tints exist only between press and
    // release, which a complete DragSlot would skip past.
    auto& es = engine::EventSystem::current();
    auto* icon1 = engine::GameObject::Find(SlotPath(1) + "/itemRT/gun/icon")->GetComponent<engine::Image>();
    auto* sell =
        engine::GameObject::Find("Canvas/SafeArea/GunCompositionLayer/delRT")->GetComponent<engine::Image>();
    const engine::Vec2 from = ScreenPointOf(SlotPath(0));
    const engine::Vec2 over = ScreenPointOf(SlotPath(1));
    const engine::Vec2 sellAt = ScreenPointOf("Canvas/SafeArea/GunCompositionLayer/delRT");
    es.PointerDown(0, from);
    StepFrames(1);
    // A stop halfway gives the press some movement before it reaches slot 1, as a real finger
    // would.
    es.PointerMove(0, (from + over) * 0.5f);
    StepFrames(1);
    es.PointerMove(0, over);
    StepFrames(1);
    EXPECT_EQ(icon1->color, (engine::Color{1, 0, 0, 1}));
    es.PointerMove(0, sellAt);
    StepFrames(1);
    // Moving on to the sell area must clear the slot's tint, so that only the current target is
    // lit.
    EXPECT_EQ(icon1->color, engine::Color::White());
    EXPECT_EQ(sell->color, (engine::Color{0, 1, 0, 1}));
    // Returning to slot 1 clears the green and also makes the release below a swap instead of a
    // sale.
    es.PointerMove(0, over);
    StepFrames(1);
    EXPECT_EQ(sell->color, engine::Color::White());
    es.PointerUp(0, over);
    StepFrames(1);
    EXPECT_EQ(LevelAt(1), 1) << "dropped on a different level: swapped";
    EXPECT_EQ(icon1->color, engine::Color::White());
}

TEST_F(GunCompositionRulesTest, ANewLevelFromTheBoardShowsInTheBookAndTheShowcase) {
    Board({3, 3}, 3);
    Open();
    DragSlot(1, 0);
    // This steps past the half second between a record merge and its reward.
    StepSeconds(0.6f);
    ASSERT_EQ(rewards.size(), 1u);
    GunLayerManager::SetOperationsState(true);  // the reward pop-up closing gives input back
    ASSERT_TRUE(Tap("Canvas/SafeArea/GunCompositionLayer/top/illustratedBtn"));
    auto* counter = engine::GameObject::Find(
        "Canvas/SafeArea/GunIllustratedLayer/groupView/groupRoot/GunIllustratedGunGroup/cnt");
    ASSERT_TRUE(counter);
    // The book counts every level up to the best one, so 4 are shown although levels 1 and 2 were
    // never on this board.
    EXPECT_EQ(counter->GetComponent<engine::Text>()->text,
              "4/" + std::to_string(GunTable::Instance()->GetGunDatas().Count()));
    EXPECT_NE(engine::GameObject::Find("PrefCamera/PrefRoot/6009_handgun4"), nullptr);
}
