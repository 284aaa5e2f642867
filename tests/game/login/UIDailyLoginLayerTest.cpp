/*
 * Drives the daily login screen and its milestone bar with taps on a loaded main scene, then
 * checks both the widgets and the progress kept in GunGameData. Each test sets the login count,
 * clock or reward table first and opens the screen afterwards, so the screen is built from that
 * state. The progress outlives the screen, which lets a test close it, change the day and open it
 * again. A claim raises a reward pop-up, and closing that pop-up also closes the login screen.
 * AccrualTest reuses the same set-up for the milestone bar.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/guide/GunGuideUtil.h"
#include "game/login/GunAccrualLoginRewards.h"
#include "game/login/GunAccrualRewardItem.h"
#include "game/login/GunDailyLoginRewardItem.h"
#include "game/login/UIDailyLoginLayer.h"
#include "game/reward/GunRewardLayer.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunDailyLoginDataManager.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {

// Tap paths are appended to this, hence the trailing slash; lookups of the layer itself spell the
// path without it.
const std::string kLayer = "Canvas_High/UIDailyLoginLayer/";

class DailyLoginTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        ASSERT_TRUE(LoadMainScene());
    }
    // Returns null if the layer shown is not a UIDailyLoginLayer. The pointer is good only until
    // the screen closes, so tests take a new one after each reopening.
    UIDailyLoginLayer* Open() {
        auto* layer =
            dynamic_cast<UIDailyLoginLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::UIDailyLoginLayer));
        StepFrames(2);
        return layer;
    }
    // Takes ids 1 to 7. The seventh card is a separate big item, and the others sit in a
    // zero-based list: id 3 is rewardItems[2].
    static GunDailyLoginRewardItem* Card(UIDailyLoginLayer* layer, int id) {
        return id == 7 ? layer->rewardBigItem : layer->rewardItems[static_cast<size_t>(id - 1)];
    }
    // Ids of the cards showing their claimed mark, in ascending order so they compare directly
    // with a literal list.
    static std::vector<int> Claimed(UIDailyLoginLayer* layer) {
        std::vector<int> ids;
        for (int id = 1; id <= 7; ++id)
            if (Card(layer, id)->stateRoot->activeSelf()) ids.push_back(id);
        return ids;
    }
    // Ids of the cards lit up as claimable; empty once today's reward has been taken.
    static std::vector<int> Highlighted(UIDailyLoginLayer* layer) {
        std::vector<int> ids;
        for (int id = 1; id <= 7; ++id)
            if (Card(layer, id)->effectRoot->activeSelf()) ids.push_back(id);
        return ids;
    }
    // Takes the screen down whether or not a claim was made. The wait covers the 2 s before the
    // pop-up's close button shows. With a pop-up open, closing it takes the login screen along;
    // without one the layer is destroyed directly. The frames afterwards let the removal finish
    // before the screen is opened again.
    void CloseAll() {
        StepSeconds(2.1f);
        if (GunRewardLayer::s_instance)
            GunRewardLayer::s_instance->OnClickClose();
        else if (auto* l = engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"))
            engine::Destroy(l);
        StepFrames(2);
    }
};

}  // namespace

// The count keeps growing past a week while the cards repeat every seven days: 9 is one full round
// plus 2, so cards 1 and 2 are claimed and card 3 is due.
TEST_F(DailyLoginTest, DayNineShowsTwoClaimedCardsAndHighlightsTheThird) {
    GunGameData::DailyLoginDay(9);
    UIDailyLoginLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Claimed(layer), (std::vector<int>{1, 2}));
    EXPECT_EQ(Highlighted(layer), (std::vector<int>{3}));
    EXPECT_EQ(layer->dayTxt->text, "9");

    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card2"));  // not today's
    EXPECT_EQ(GunGameData::DailyLoginDay(), 9);
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card3"));
    EXPECT_EQ(GunGameData::DailyLoginDay(), 10);
    EXPECT_EQ(GunGameData::dailyLoginDate(), engine::text::ToShortDateString(engine::Clock::Now()));
    ASSERT_TRUE(GunRewardLayer::s_instance);
    // The reward pop-up closing closes the login screen as well.
    StepSeconds(2.1f);
    GunRewardLayer::s_instance->OnClickClose();
    StepFrames(2);
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"), nullptr);
}

TEST_F(DailyLoginTest, AClaimWaitsForTheNextCalendarDay) {
    GunGameData::DailyLoginDay(2);
    UIDailyLoginLayer* layer = Open();
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card3"));
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card3"));
    EXPECT_EQ(GunGameData::DailyLoginDay(), 3) << "one claim per day";
    CloseAll();

    layer = Open();
    EXPECT_TRUE(Highlighted(layer).empty());
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card4"));
    EXPECT_EQ(GunGameData::DailyLoginDay(), 3);
    CloseAll();

    // Date() drops the time of day, so this is 00:01:00 tomorrow. The calendar day has changed
    // even if fewer than 24 hours have gone by.
    engine::Clock::Set(engine::Clock::Now().Date().AddDays(1).AddSeconds(60));
    layer = Open();
    EXPECT_EQ(Highlighted(layer), (std::vector<int>{4}));
}

TEST_F(DailyLoginTest, CardsShowTheirRewardByKind) {
    // Type 2 shows its value as it stands, with an icon that differs by amount; type 3 is a
    // percentage of the gun's worth; type 1 shows x1 although its value is 5; type 8 is a charm.
    PutTable("DailyLoginRewardTable",
             "id\ttype\tvalue\n1\t2\t300\n2\t2\t1000\n3\t2\t100\n4\t3\t500\n5\t1\t5\n6\t8\t0\n7\t8\t0\n");
    // The replaced table has to be reloaded before the screen opens, or the cards would be built
    // from the rows read earlier.
    GunDailyLoginDataManager::Instance()->Reload();
    GunGameData::CurMaxGunLv(1);  // a gold card's 500 % of the level-1 gun's 50 coins
    UIDailyLoginLayer* layer = Open();
    struct Case {
        int id;
        const char* sprite;
        const char* desc;
    };
    const Case cases[] = {{1, "icn_zs2", "x300"},
                          {2, "icn_zs3", "x1000"},
                          {3, "icn_zs1", "x100"},
                          {4, "js_icn_coin3", "x250"},
                          {5, "dlr__icn_song", "x1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Card(layer, c.id)->iconImg->sprite->name, c.sprite);
        EXPECT_EQ(Card(layer, c.id)->descTxt->text, c.desc);
        EXPECT_TRUE(Card(layer, c.id)->commonBg->activeSelf());
    }
    EXPECT_EQ(Card(layer, 1)->titleTxt->text, "01");
    // Two charm cards ahead promise two different charms, the first not-owned ones in order.
    const CharmData* first = GunUnlockState::GetUnlockCharmData(0);
    const CharmData* second = GunUnlockState::GetUnlockCharmData(1);
    EXPECT_EQ(Card(layer, 6)->rewardId(), first->id);
    EXPECT_EQ(Card(layer, 7)->rewardId(), second->id);
    EXPECT_TRUE(Card(layer, 6)->specialBg->activeSelf());
    EXPECT_EQ(Card(layer, 6)->titleTxt->text, "<color=\"#FFEF1A\">06</color>");
}

// The coins a gold card promises are the coins its claim pays, whatever the best gun is worth.
TEST_F(DailyLoginTest, AGoldCardPaysWhatItPromises) {
    // Card 1 is the gold card because a fresh count of 0 makes it today's. 500 % of 105 coins is
    // 525, expected both on the label and in the balance.
    PutTable("DailyLoginRewardTable",
             "id\ttype\tvalue\n1\t3\t500\n2\t2\t10\n3\t2\t10\n4\t2\t10\n5\t2\t10\n6\t2\t10\n7\t2\t10\n");
    GunDailyLoginDataManager::Instance()->Reload();
    GunGameData::CurMaxGunLv(2);  // worth 105 coins
    UIDailyLoginLayer* layer = Open();
    EXPECT_EQ(Card(layer, 1)->descTxt->text, "x525");
    const int64_t before = GunGameData::GetMyGold();
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card1"));
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetMyGold() - before, 525);
}

TEST_F(DailyLoginTest, ACharmCardRemembersTheCharmItGave) {
    PutTable("DailyLoginRewardTable",
             "id\ttype\tvalue\n1\t8\t0\n2\t2\t10\n3\t2\t10\n4\t2\t10\n5\t2\t10\n6\t2\t10\n7\t2\t10\n");
    GunDailyLoginDataManager::Instance()->Reload();
    UIDailyLoginLayer* layer = Open();
    // Read before the claim: once this charm is owned, the next one not owned is a different
    // charm.
    const int promised = Card(layer, 1)->rewardId();
    ASSERT_NE(promised, 0);
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card1"));
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetCharmState(promised), 1);
    EXPECT_EQ(GunGameData::GetDailyLoginId(1), promised);
    CloseAll();
    // A passed charm card shows what it gave, not the next charm still to win.
    layer = Open();
    EXPECT_EQ(Card(layer, 1)->rewardId(), promised);
    EXPECT_TRUE(Card(layer, 1)->stateRoot->activeSelf());
}

// Ten seconds before midnight the countdown reads 00:00:10. Fifteen seconds later it is 00:00:05
// on the 16th, leaving 23:59:55 until the 17th begins.
TEST_F(DailyLoginTest, TheCountdownRunsToMidnightAndStartsOverWhenItPasses) {
    engine::Clock::Set(engine::DateTime::FromParts(2026, 3, 15, 23, 59, 50));
    UIDailyLoginLayer* layer = Open();
    StepFrames(1);
    EXPECT_NE(layer->timeTxt->text.find("  00:00:10"), std::string::npos) << layer->timeTxt->text;
    engine::Clock::Advance(15);
    StepFrames(1);
    EXPECT_NE(layer->timeTxt->text.find("  23:59:55"), std::string::npos) << layer->timeTxt->text;
    EXPECT_EQ(layer->freshDate(), engine::DateTime::FromParts(2026, 3, 17));
}

class AccrualTest : public DailyLoginTest {
protected:
    GunAccrualLoginRewards* Bar(UIDailyLoginLayer* layer) { return layer->accrualRewards; }
};

// Milestones come every two days, from 2 at index 0 to 30 at index 14. curMinIndex is the list
// index at which the visible page of five starts.
TEST_F(AccrualTest, ThreeBlocksOfMilestonesFromTheTable) {
    GunGameData::DailyLoginDay(0);
    GunAccrualLoginRewards* bar = Bar(Open());
    ASSERT_EQ(bar->list.size(), 15u);
    for (size_t i = 0; i < bar->list.size(); ++i)
        EXPECT_EQ(bar->list[i].accrualValue, 2 * static_cast<int>(i + 1));
    EXPECT_EQ(bar->curMinIndex, 0);
    EXPECT_FLOAT_EQ(bar->sliced->fillAmount, 0.0f);
}

TEST_F(AccrualTest, TheFillRunsBetweenThePassedAndTheNextMilestone) {
    GunGameData::DailyLoginDay(3);
    GunAccrualLoginRewards* bar = Bar(Open());
    EXPECT_EQ(bar->curMinIndex, 0);
    EXPECT_EQ(bar->reachIndex, 1);
    // 3 of the 10 days the first page spans, which is also one and a half of its five evenly
    // spaced milestones.
    EXPECT_NEAR(bar->sliced->fillAmount, 0.3f, 1e-5);
    EXPECT_TRUE(bar->accrualRewardLst[0]->isCanClick());
    EXPECT_FALSE(bar->accrualRewardLst[1]->isCanClick());
    EXPECT_EQ(bar->progressTxt->text, "3");
}

// The second click on the 2-day milestone must add nothing, so the balance rises by 20 once. The
// claim is remembered under "Login" followed by the milestone's days.
TEST_F(AccrualTest, AReachedMilestonePaysItsDiamondsOnce) {
    GunGameData::DailyLoginDay(3);
    GunAccrualLoginRewards* bar = Bar(Open());
    const int64_t before = GunGameData::GetMyDiamond();
    bar->accrualRewardLst[1]->OnRewardBtnClick();  // 4 days: not reached
    EXPECT_EQ(GunRewardLayer::s_instance.get(), nullptr);
    bar->accrualRewardLst[0]->OnRewardBtnClick();
    bar->accrualRewardLst[0]->OnRewardBtnClick();
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetMyDiamond() - before, 20);
    EXPECT_EQ(GunGameData::GetInt("Login2", 0), 1);
}

// With 11 days every milestone on the first page is reached, but the unclaimed 10 holds the bar
// there. Collecting it moves the page to index 5, the 12-day milestone.
TEST_F(AccrualTest, AnOldUnclaimedMilestoneStaysReachableAndCollectingItTurnsThePage) {
    GunGameData::DailyLoginDay(11);
    for (int v : {2, 4, 6, 8}) GunGameData::SetInt("Login" + std::to_string(v), 1);
    UIDailyLoginLayer* layer = Open();
    GunAccrualLoginRewards* bar = Bar(layer);
    EXPECT_EQ(bar->minDay, 0);
    EXPECT_EQ(bar->curMinIndex, 0);
    GunAccrualRewardItem* ten = bar->accrualRewardLst[4];
    EXPECT_EQ(ten->data().accrualValue, 10);
    ASSERT_TRUE(ten->isCanClick());
    EXPECT_TRUE(ten->obj_click->activeSelf());
    EXPECT_TRUE(bar->accrualRewardLst[0]->obj_open->activeSelf()) << "2 was claimed";

    ten->OnRewardBtnClick();
    ASSERT_TRUE(GunRewardLayer::s_instance);
    StepSeconds(2.1f);
    // The login screen closes on the same message at the end of this frame; the bar has
    // already moved its page by then.
    GunRewardLayer::s_instance->OnClickClose();
    EXPECT_EQ(GunGameData::GetInt("Login10", 0), 1);
    EXPECT_EQ(bar->curMinIndex, 5) << "nothing left to collect on the first page";
}

TEST_F(DailyLoginTest, TheFirstCardCarriesTheLoginHintAndATapClaimsWithoutDismissingTheScreen) {
    // The guide data is set up before the screen opens, so the hint can attach to the first card.
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    UIDailyLoginLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    StepSeconds(0.6f);
    ASSERT_NE(GunGuideUtil::Instance()->GetGuideObj(UIDailyLoginLayer::GuideTargetSid), nullptr);
    ASSERT_TRUE(Tap(kLayer + "root/rewardRoot/card1"));
    EXPECT_EQ(GunGameData::DailyLoginDay(), 1);
    EXPECT_EQ(GunGameData::GetEndGuideIndex(4), 0);
    // The claim also takes the hint off the card.
    EXPECT_EQ(GunGuideUtil::Instance()->GetGuideObj(UIDailyLoginLayer::GuideTargetSid), nullptr);
    // The press must not also reach the dismiss mask behind the card: the screen waits for the
    // reward pop-up.
    StepFrames(2);
    EXPECT_NE(engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"), nullptr);
    ASSERT_TRUE(GunRewardLayer::s_instance);
}
