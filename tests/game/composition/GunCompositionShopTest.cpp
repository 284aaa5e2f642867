// The shop's offers, selling, gold for an ad, slot locks and the tutorial targets of the board.
#include "engine/ui/Canvas.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunLevelPool.h"
#include "tests/game/composition/BoardFixture.h"

using namespace testing_support;

namespace {
// Paths of widgets inside the layer are built on this string, so a change to the layer's place in
// the hierarchy is made here.
const std::string kLayer = "Canvas/SafeArea/GunCompositionLayer";
const std::string kBuy = kLayer + "/bottom/bugGunBtn";
// These must equal the numbers the profile stores for a slot, since the tests compare them
// straight with GetGunItemUnlockType. A slot never written reads as -1, which is none of the
// three.
constexpr int kOpen = 0, kAd = 1, kClose = 2;
}  // namespace

// Adds nothing to BoardTest; googletest names a suite after its fixture class, so this gives the
// shop tests a suite of their own.
class GunCompositionShopTest : public BoardTest {};

TEST_F(GunCompositionShopTest, AGunWorth1001SellsFor500) {
    // The odd cost makes the rounding visible: half of 1001 is 500.5, and 500 is expected, so the
    // fraction is dropped.
    PutTable("gunTable",
             "lv\tcost\tcoinBuff\tsizeBuff\ttocalCost\tskinId\tcolor\n"
             "1\t50\t1.0\t1.00\t100\t6006_handgun1\t1\n"
             "2\t1001\t1.1\t1.02\t2002\t6007_handgun2\t1\n");
    Board({1, 2}, 2);
    Open();
    // Read after Open, so the checks compare a difference and do not depend on what the player
    // starts with.
    const int64_t gold = GunGameData::GetMyGold();
    Drag(ScreenPointOf(SlotPath(1)), ScreenPointOf(kLayer + "/delRT"), 6);
    EXPECT_EQ(GunGameData::GetMyGold(), gold + 500);
    // The sale has to clear the stored slot as well as the one on the board. If only the board
    // changed, the gun would be there again on the next load with its gold already paid.
    EXPECT_EQ(LevelAt(1), -1);
    EXPECT_EQ(GunGameData::GetCompositionData(1), -1);
    EXPECT_TRUE(Playing("coin"));
    const AnalyticsCall* gain = analytics->Last("product", "gain_coin");
    // ASSERT leaves the test here when no event was sent; the lines after it dereference the
    // pointer.
    ASSERT_TRUE(gain);
    EXPECT_EQ(FindProp(*gain, "way")->ToText(), "sellGun");
    EXPECT_EQ(FindProp(*gain, "num")->ToText(), "500");
    auto* label = engine::GameObject::Find(kLayer + "/delRT/delNumText");
    ASSERT_TRUE(label) << "the amount shows";
    EXPECT_EQ(label->GetComponent<engine::Text>()->text, "+500");
    // Read on the bare button: the button's own coin and word are out of its way meanwhile.
    engine::Transform* sell = engine::GameObject::Find(kLayer + "/delRT")->transform();
    engine::GameObject* coin = sell->Find("icon")->gameObject();
    engine::GameObject* word = sell->Find("label")->gameObject();
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_FALSE(word->activeSelf());
    // The pointers taken above are used again after the wait, so the checks need not look up
    // objects that may be inactive by then.
    StepSeconds(0.6f);
    EXPECT_FALSE(label->activeSelf()) << "and floats away";
    EXPECT_TRUE(coin->activeSelf());
    EXPECT_TRUE(word->activeSelf());
}

TEST_F(GunCompositionShopTest, BelowLevelFiveTheShopSellsLevelOne) {
    // The -1 leaves a slot free for the bought gun, and 4 is the highest best level that still
    // gets the fixed offer.
    Board({4, 4, -1}, 4);
    GunCompositionLayer* layer = Open();
    // With this much gold the price cannot be what keeps the offer at level 1.
    GunGameData::ChangeMyGold(1000000);
    ASSERT_TRUE(Tap(kBuy));
    EXPECT_EQ(layer->curBuyData()->lv, 1);
    EXPECT_EQ(GunGameData::CurBuyGunLv(), 1);
}

// With the best gun at 8 the draw lands in 4..7 by weights 0.3, 0.4, 0.2, 0.1 and the shop steps
// down to the first level whose value the player has, never below 4.
TEST_F(GunCompositionShopTest, AtLevelEightOffersStepDownFromTheDrawToTheFirstAffordable) {
    // The next offer is judged against the gold left after paying for the current one. Take draw
    // 0.95 with 2500 left: the weights add up to 0.3, 0.7, 0.9 and 1.0, so 0.95 falls in the last
    // share, level 7. Its 4290 is too much, and one step down level 6 costs 2040, which fits.
    struct Case {
        float draw;
        int64_t goldAfterBuy;
        int offer;
    } cases[] = {
        {0.95f, 5000, 7},    // drew 7 (4290) and can pay it
        {0.95f, 2500, 6},    // drew 7, can pay 6 (2040)
        {0.95f, 1000, 5},    // 5 is 970
        {0.95f, 500, 4},     // 4 is 465
        {0.95f, 0, 4},       // nothing affordable: four below the best
        {0.75f, 100000, 6},  // drew 6
        {0.50f, 100000, 5},  // drew 5
        {0.10f, 100000, 4},  // drew 4: never above the draw
    };
    Board({8, -1, -1, -1, -1, -1}, 8);
    GunCompositionLayer* layer = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "draw " << c.draw << " gold " << c.goldAfterBuy);
        // The lambda holds its own copy of the draw, because the hook is static and may be called
        // after the loop variable has moved on.
        GunLevelPool::random = [d = c.draw] { return d; };
        // Each pass buys a gun. There are eight cases and only five free slots, so without this
        // the board would fill up; slot 0 keeps the level 8 gun.
        for (int slot = 1; slot < 6; ++slot) GunCompositionUtil::SetGun(slot, nullptr);
        // Empty the wallet, then add the current price plus the wanted remainder. The first case
        // leaves level 7 on offer, so the second starts with 4290 + 2500 = 6790 and has 2500 after
        // buying.
        GunGameData::ChangeMyGold(-GunGameData::GetMyGold());
        GunGameData::ChangeMyGold(layer->buyCost() + c.goldAfterBuy);
        ASSERT_TRUE(Tap(kBuy));
        // Shows that the purchase charged the old offer's price before the new offer is looked at.
        ASSERT_EQ(GunGameData::GetMyGold(), c.goldAfterBuy);
        ASSERT_TRUE(layer->curBuyData());
        EXPECT_EQ(layer->curBuyData()->lv, c.offer);
        EXPECT_EQ(GunGameData::CurBuyGunLv(), c.offer);
        // The price has to move together with the offer, or the next tap would charge for the
        // previous gun. The table keeps the cost as text, hence ParseGold.
        EXPECT_EQ(layer->buyCost(), GunCompositionUtil::ParseGold(layer->curBuyData()->tocalCost));
    }
    // The hook is static and outlives the test; clearing it keeps the last fixed draw out of later
    // ones.
    GunLevelPool::random = nullptr;
}

TEST_F(GunCompositionShopTest, LevelPoolSharesFollowTheWeights) {
    GunLevelPool pool;
    const float weights[] = {0.3f, 0.4f, 0.2f, 0.1f};
    for (int i = 0; i < 4; ++i) pool.Add(4 + i, weights[i]);
    // The running sums of the weights put the borders at 0.3, 0.7 and 0.9. Each is tested 0.01 to
    // either side and not on the border itself, where float sums need not be exact.
    struct Case {
        float unit;
        int level;
    } cases[] = {{0.0f, 4},  {0.29f, 4}, {0.31f, 5}, {0.69f, 5},
                 {0.71f, 6}, {0.89f, 6}, {0.91f, 7}, {0.9999f, 7}};
    for (const Case& c : cases) EXPECT_EQ(pool.Draw(c.unit), c.level) << c.unit;
    GunLevelPool empty;
    // An empty pool answers 0, which lies below the lowest gun level in the tables, so it cannot
    // be taken for a drawn one.
    EXPECT_EQ(empty.Draw(0.5f), 0);
}

TEST_F(GunCompositionShopTest, ScreenShowsTheStoredOfferAndTheBestGunsBonuses) {
    Board({6}, 6);
    // Set before Open, since the screen takes its first offer from the profile. Offer 3 differs
    // from best gun 6, so the price and the bonuses below show which level each came from.
    GunGameData::CurBuyGunLv(3);
    GunCompositionLayer* layer = Open();
    EXPECT_EQ(layer->curBuyData()->lv, 3);
    auto textAt = [](const std::string& p) {
        return engine::GameObject::Find(kLayer + p)->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(textAt("/bottom/bugGunBtn/buyNumText"), "440");
    EXPECT_EQ(textAt("/top/coinBuffTxt"), "150%");
    EXPECT_EQ(textAt("/top/sizeBuffTxt"), "110%");
    EXPECT_EQ(textAt("/bottom/adGoldBtn/adNumText"), "+1.4k");  // 2040 × 0.7 = 1428
}

TEST_F(GunCompositionShopTest, GoldForAnAdPaysSeventyPercentOfTheBestGunsValue) {
    Board({6}, 6);
    Open();
    const int64_t gold = GunGameData::GetMyGold();
    ASSERT_TRUE(Tap(kLayer + "/bottom/adGoldBtn"));
    // Comparing the whole list proves that a single ad was asked for and that it was of the right
    // kind.
    ASSERT_EQ(adsAsked, std::vector<AdType>{AdType::AddGold});
    EXPECT_EQ(GunGameData::GetMyGold(), gold + 1428);
    const AnalyticsCall* gain = analytics->Last("product", "gain_coin");
    ASSERT_TRUE(gain);
    EXPECT_EQ(FindProp(*gain, "way")->ToText(), "adCoin");
    EXPECT_EQ(FindProp(*gain, "num")->ToText(), "1428");
    EXPECT_EQ(analytics->Count("product", "click_adCoin"), 1);

    // From here the ad gives no reward: the gold must stay where the first ad left it, and the
    // player gets a tip instead.
    adAnswer = false;
    ASSERT_TRUE(Tap(kLayer + "/bottom/adGoldBtn"));
    EXPECT_EQ(GunGameData::GetMyGold(), gold + 1428);
    EXPECT_EQ(Tips(), std::vector<std::string>{Localized("Ads not ready")});
}

TEST_F(GunCompositionShopTest, LevelLockTellsItsLevelAndAdLockOpensOnlyWhenRewarded) {
    // With a best gun of 1, slot 8 stays behind its level 4 lock, while slot 6 has the ad lock of
    // a fresh board.
    Board({1}, 1);
    Open();
    ASSERT_TRUE(Tap(SlotPath(8) + "/unlockBtn"));
    EXPECT_EQ(Tips(), std::vector<std::string>{"Unlocks at Lv4"});

    // The refused ad comes first, while the lock is still there to survive it; the second tap on
    // the same button then opens it.
    adAnswer = false;
    ASSERT_TRUE(Tap(SlotPath(6) + "/adUnlockBtn"));
    EXPECT_EQ(GunGameData::GetGunItemUnlockType(6), kAd);
    adAnswer = true;
    ASSERT_TRUE(Tap(SlotPath(6) + "/adUnlockBtn"));
    EXPECT_EQ(adsAsked, (std::vector<AdType>{AdType::UnlockGunItem, AdType::UnlockGunItem}));
    EXPECT_EQ(GunGameData::GetGunItemUnlockType(6), kOpen);
    EXPECT_EQ(engine::GameObject::Find(SlotPath(6) + "/adUnlockBtn"), nullptr) << "the lock is gone";
    DragSlot(0, 6);
    EXPECT_EQ(LevelAt(6), 1) << "and the slot takes guns";
}

// Slots opened by a level move ahead of the ad-locked ones.
struct LockCase {
    // Becomes the test's name suffix through the generator below, so it has to be unique and made
    // of letters, digits and underscores.
    const char* name;
    // Slot index to the state stored before the board opens; an empty map stands for a fresh
    // board.
    std::map<int, int> locks;
    int maxLv;
    std::vector<int> expected;  // stored states of slots 6..11
};
class GunCompositionLockOrderTest : public BoardTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(GunCompositionLockOrderTest, OpenSlotsMoveAheadOfAdLockedOnes) {
    const LockCase& c = GetParam();
    Board({1}, c.maxLv, c.locks);
    Open();
    for (int slot = 6; slot < 12; ++slot)
        EXPECT_EQ(GunGameData::GetGunItemUnlockType(slot), c.expected[size_t(slot - 6)]) << slot;
}

// On a fresh board slots 6 and 7 are ad-locked and slot 8 opens at level 4, so open, ad, ad is the
// order after the move. In the second case slot 6 is bought and level 6 opens two more, which
// pushes the remaining ad lock from 7 to 9.
INSTANTIATE_TEST_SUITE_P(
    Boards, GunCompositionLockOrderTest,
    ::testing::Values(LockCase{"fresh_board_level_4", {}, 4, {kOpen, kAd, kAd, kClose, kClose, kClose}},
                      LockCase{"one_ad_slot_bought_level_6",
                               {{6, kOpen}, {7, kAd}},
                               6,
                               {kOpen, kOpen, kOpen, kAd, kClose, kClose}},
                      LockCase{"both_ad_slots_bought_level_10",
                               {{6, kOpen}, {7, kOpen}},
                               10,
                               {kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(GunCompositionShopTest, AGunStandingInAnOpenSlotMovesForwardWithIt) {
    // Slot 8 opened at level 4 while holding a gun: the gun goes to slot 6 as the locks change places.
    Board({1, -1, -1, -1, -1, -1, -1, -1, 4}, 4, {{8, kOpen}});
    // Slots 6 to 8 go from ad, ad, open to open, ad, ad. A gun left in slot 8 would end up behind
    // the ad lock that moved there.
    Open();
    EXPECT_EQ(GunGameData::GetGunItemUnlockType(6), kOpen);
    EXPECT_EQ(GunGameData::GetGunItemUnlockType(8), kAd);
    EXPECT_EQ(LevelAt(6), 4);
    EXPECT_EQ(LevelAt(8), -1);
}

TEST_F(GunCompositionShopTest, FirstBuyOfALevelOneGunPointsTheTutorialFromItToItsPartner) {
    struct Case {
        std::vector<int> board;
        // A bought gun goes to the first empty slot, and its partner is the first other gun of the
        // same level: on {1, 1} it lands in item2 and is paired with item0, not item1.
        std::string bought, partner;
    } cases[] = {{{1, 1}, "item2", "item0"}, {{-1, 1}, "item0", "item1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bought);
        Board(c.board, 1);
        GunLayerManager::normalLayers.clear();
        GunCompositionLayer* layer = Open();
        // Cleared after Open, so that only targets set by the purchase are counted.
        targets.clear();
        GunGameData::ChangeMyGold(1000);
        ASSERT_TRUE(Tap(kBuy));
        ASSERT_EQ(targets.count(1006), 1u);
        EXPECT_EQ(targets[1006].object, c.bought);
        EXPECT_EQ(targets[1006].tableId, 6);
        EXPECT_EQ(targets[1007].object, c.partner);
        EXPECT_EQ(targets[1007].tableId, 0);
        EXPECT_TRUE(GunCompositionUtil::IsGunCanComposition);

        targets.clear();
        ASSERT_TRUE(Tap(kBuy));
        EXPECT_EQ(targets.count(1006), 0u) << "the merge hint is offered once per screen";
        // The next pass opens a layer at the same path; with this one gone, lookups by path find
        // the new widgets.
        engine::DestroyImmediate(layer->gameObject());
    }
}

TEST_F(GunCompositionShopTest, FullBoardWithoutPairsPointsAtTheLowestGun) {
    // Levels 6 to 2 are all different and the bought gun adds a 1, so no pair can form. The ad
    // locks close the other six slots, which leaves one place to buy into.
    Board({6, 5, 4, 3, 2, -1}, 6, {{6, kAd}, {7, kAd}, {8, kAd}, {9, kAd}, {10, kAd}, {11, kAd}});
    Open();
    GunGameData::ChangeMyGold(1000000);
    ASSERT_TRUE(Tap(kBuy));  // a level-1 gun fills the last open slot
    ASSERT_EQ(LevelAt(5), 1);
    EXPECT_FALSE(GunCompositionUtil::IsGunCanComposition);
    ASSERT_EQ(targets.count(1008), 1u);
    EXPECT_EQ(targets[1008].tableId, 7);
    EXPECT_EQ(targets[1008].object, "item5");
    EXPECT_EQ(guideRefreshes, 1);
}

TEST_F(GunCompositionShopTest, CanvasesDrawOverlayWhileTheBoardShows) {
    Board({1}, 1);
    GunCompositionLayer* layer = Open();
    engine::Canvas* main = GunLayerManager::canvas();
    engine::Canvas* high = GunLayerManager::highCanvas();
    EXPECT_EQ(main->renderMode, engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(high->renderMode, engine::RenderMode::ScreenSpaceOverlay);
    layer->Close();
    EXPECT_EQ(main->renderMode, engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(high->renderMode, engine::RenderMode::ScreenSpaceCamera);
    // Close only hid the layer, so the same object can be shown again, and the canvases must
    // switch back on every showing, not just on the first.
    layer->gameObject()->SetActive(true);
    EXPECT_EQ(main->renderMode, engine::RenderMode::ScreenSpaceOverlay);
}

TEST_F(GunCompositionShopTest, BookButtonOpensTheBook) {
    Board({1}, 1);
    Open();
    ASSERT_TRUE(Tap(kLayer + "/top/illustratedBtn"));
    EXPECT_NE(engine::GameObject::Find("Canvas/SafeArea/GunIllustratedLayer"), nullptr);
}
