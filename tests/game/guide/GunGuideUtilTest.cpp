/*
 * Drives the guide hands through a loaded main scene: which step of a sequence shows a hand, what
 * finishes it and what the profile remembers. Each sequence test first has GunGuideUtil build its
 * sequences, then places GuideBtn targets whose sid and table id tie them to rows of a small guide
 * table. Simulated time must then pass the half-second check before a hand can be looked up by
 * sid. Taps and drags go through the real pointer path, and the results are read from the hands
 * and from the end index stored per sequence. Condition clauses and their comparisons are checked
 * directly, without targets.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/guide/GuideBtn.h"
#include "game/guide/GunGuideUtil.h"
#include "game/table/GuideTable.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;

namespace {

// Sequence 9: five real-end steps; 2: the merge drag hint; 10: a step that is not a real end;
// 11: two steps whose targets lie on top of each other.
const char* kGuideTable =
    "Id\tGuideArrayIndex\tGuideIndex\tNextArrayIndex\tLastArrayIndex\tIsRealEnd\tResetGuideData\tSetGuideData"
    "\t"
    "GuideCondition\tTriggerSid\n"
    "90\t9\t0\t\t\t1\t\t\t\t1090\n"
    "91\t9\t1\t\t\t1\t\t\t\t1091\n"
    "92\t9\t2\t\t\t1\t\t\t\t1092\n"
    "93\t9\t3\t\t\t1\t\t\t\t1093\n"
    "94\t9\t4\t\t\t1\t\t\t\t1094\n"
    "6\t2\t0\t\t\t1\t\t\t\t1006:1007\n"
    "95\t10\t0\t\t\t0\t\t\t\t1095\n"
    "110\t11\t0\t\t\t1\t\t\t\t1110\n"
    "111\t11\t1\t\t\t1\t\t\t\t1111\n";

// Shared scene and helpers for the guide tests. Time moves only when a test steps it, so the waits
// below are exact simulated seconds.
class GuideTest : public EngineTest {
protected:
    // The order matters: the shipped tables are loaded first so that the fixture can replace the
    // guide table among them, and the reload makes GuideTable take up the new rows before the
    // scene starts.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        PutTable("guideTableB", kGuideTable);
        GuideTable::Instance()->Reload();
        ASSERT_TRUE(LoadMainScene());
        screen = MakeRect("screen", engine::GameObject::Find("Canvas/SafeArea"), {1080, 1920});
    }
    // The object is named "t" plus its sid, and the tests tap it by that path, so the name must
    // stay in step with them. A tableId of 0 makes a target with no guide step of its own.
    GuideBtn* Target(int sid, int tableId, engine::Vec2 pos, engine::GameObject* parent = nullptr) {
        engine::GameObject* go =
            MakeImage("t" + std::to_string(sid), parent ? parent : screen, {160, 160}, pos)->gameObject();
        auto* btn = go->AddComponent<GuideBtn>();
        btn->Init(sid, tableId, nullptr);
        return btn;
    }
    // Null means that no hand is showing for that target.
    static engine::GameObject* Hand(int sid) { return GunGuideUtil::Instance()->GetGuideObj(sid); }
    static engine::Vec3 Centre(GuideBtn* b) {
        return GunCommonUtil::GetCenterPosition(b->GetComponent<engine::RectTransform>());
    }
    // Parent of the targets unless a test passes another; the restart test destroys it and assigns
    // a new one.
    engine::GameObject* screen = nullptr;
};

}  // namespace

TEST_F(GuideTest, AStoredStepTwoShowsOnlyStepThree) {
    // Must be stored before the sequences are built, because they take their progress from the
    // profile at that moment.
    GunGameData::SetEndGuideIndex(9, 2);
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    std::vector<GuideBtn*> targets;
    for (int step = 0; step < 5; ++step)
        targets.push_back(Target(1090 + step, 90 + step, {0, -300.0f + 150 * step}));
    // 0.4 s falls short of the half-second check, and the further 0.2 s makes 0.6 s and passes it.
    StepSeconds(0.4f);
    EXPECT_EQ(Hand(1093), nullptr) << "the check waits half a second";
    StepSeconds(0.2f);
    for (int step = 0; step < 5; ++step) EXPECT_EQ(Hand(1090 + step) != nullptr, step == 3) << step;
    ASSERT_NE(Hand(1093), nullptr);
    auto* animator = Hand(1093)->GetComponent<engine::Animator>();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "click");

    // The tap stores 3 as the last finished step, and step 4 gets its hand at once, with no new
    // half-second wait.
    ASSERT_TRUE(Tap("Canvas/SafeArea/screen/t1093"));
    EXPECT_EQ(GunGameData::GetEndGuideIndex(9), 3);
    EXPECT_EQ(Hand(1093), nullptr);
    EXPECT_NE(Hand(1094), nullptr) << "finishing re-evaluates every target";
}

TEST_F(GuideTest, ConditionClauses) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    ASSERT_GE(songs.size(), 2u);
    // Spreads the total over two songs at no more than 3 stars each, so it can reach 6: 5 becomes
    // 3 and 2. Both songs are rewritten each time, so no stars carry over from the case before.
    auto stars = [&](int total) {
        GunGameData::SetLocalSongData(songs[0]->id, LocalSongData(songs[0]->id, 1, std::min(total, 3), 0));
        GunGameData::SetLocalSongData(songs[1]->id,
                                      LocalSongData(songs[1]->id, 1, total - std::min(total, 3), 0));
        ASSERT_EQ(GunGameData::GetStar(), total);
    };
    struct Case {
        const char* condition;
        int stars;
        int firstStarReward, isGuide;
        bool canCompose;
        bool holds;
    };
    // Clauses are joined by a colon and must all hold. "1-1-5:4" needs more than 5 stars and the
    // first star reward taken, so 6 stars with the reward pass, while 5 stars, or 6 without it,
    // fail. Clause 2 needs the guide flag and 3 needs that no merge is possible. An incomplete or
    // unreadable star clause fails, but an unknown kind such as "9-9" and an empty condition hold.
    const Case cases[] = {
        {"1-1-5:4", 6, 1, 0, false, true},  {"1-1-5:4", 5, 1, 0, false, false},
        {"1-1-5:4", 6, 0, 0, false, false}, {"1-2-6", 6, 0, 0, false, true},
        {"1-3-6", 6, 0, 0, false, false},   {"1-3-7", 6, 0, 0, false, true},
        {"1-4-0", 6, 0, 0, false, false},   {"1-1", 6, 0, 0, false, false},
        {"1-x-2", 6, 0, 0, false, false},   {"2", 0, 0, 1, false, true},
        {"2", 0, 0, 0, false, false},       {"3", 0, 0, 0, false, true},
        {"3", 0, 0, 0, true, false},        {"4", 0, 1, 0, false, true},
        {"9-9", 0, 0, 0, false, true},      {"", 0, 0, 0, true, true},
        {"2:3", 0, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " stars " + std::to_string(c.stars));
        stars(c.stars);
        GunGameData::IsFirstGetStarReward(c.firstStarReward);
        GunGameData::IsGuide(c.isGuide);
        GunCompositionUtil::IsGunCanComposition = c.canCompose;
        EXPECT_EQ(GunGuideUtil::Instance()->IsConditionEnough(c.condition), c.holds);
    }
}

TEST_F(GuideTest, SignalComparisons) {
    struct Case {
        int cnt, signal, value;
        bool holds;
    };
    // Signal 1 means greater, 2 equal and 3 less; other signals, here 0 and 4, never hold.
    const Case cases[] = {{6, 1, 5, true}, {5, 1, 5, false}, {5, 2, 5, true},  {4, 2, 5, false},
                          {4, 3, 5, true}, {5, 3, 5, false}, {5, 0, 5, false}, {5, 4, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(GunGuideUtil::IsEnough(c.cnt, c.signal, c.value), c.holds) << c.cnt << " " << c.signal;
}

TEST_F(GuideTest, ADragHintLoopsFromTheBoughtGunToItsPartnerUntilTheGunIsTouched) {
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    GuideBtn* bought = Target(1006, 6, {-300, 0});
    // The partner is found through the second sid in the step's trigger "1006:1007"; its table id
    // of 0 gives it no step.
    GuideBtn* partner = Target(1007, 0, {300, 200});
    // Stops just after the half-second check, so the hand is still at the start of its first loop.
    StepSeconds(0.55f);
    engine::GameObject* hand = Hand(1006);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(Hand(1007), nullptr) << "a target without a step shows nothing of its own";
    EXPECT_EQ(hand->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo().name, "drag");
    EXPECT_EQ(hand->transform()->parent(), GunLayerManager::canvas()->transform());
    const engine::Vec3 from = Centre(bought), to = Centre(partner);
    auto near = [](engine::Vec3 a, engine::Vec3 b) {
        return std::abs(a.x - b.x) < 2 && std::abs(a.y - b.y) < 2;
    };
    EXPECT_TRUE(near(hand->transform()->position(), from));
    // Each round steps 0.45 + 1.1 + 0.45 = 2 s, one full loop of the hint, so the two samples fall
    // on the same phase every time. A change to the hint's timing has to be matched here.
    for (int loop = 0; loop < 3; ++loop) {
        SCOPED_TRACE(loop);
        StepSeconds(0.45f);
        EXPECT_TRUE(near(hand->transform()->position(), from)) << "waits at the bought gun";
        StepSeconds(1.1f);
        EXPECT_TRUE(near(hand->transform()->position(), to)) << "then rests on the partner";
        StepSeconds(0.45f);
    }
    ASSERT_TRUE(DragFrom("Canvas/SafeArea/screen/t1006", {400, 0}));
    StepFrames(1);
    EXPECT_EQ(Hand(1006), nullptr);
    EXPECT_EQ(GunGameData::GetEndGuideIndex(2), 0);
    // Twice the half-second wait, so a check that still counted the step as open would have
    // brought the hand back.
    StepSeconds(1.0f);
    EXPECT_EQ(Hand(1006), nullptr) << "the finished step does not come back";
}

TEST_F(GuideTest, AStepThatIsNotARealEndShowsAgainAfterARestart) {
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    Target(1095, 95, {0, 0});
    StepSeconds(0.6f);
    ASSERT_NE(Hand(1095), nullptr);
    ASSERT_TRUE(Tap("Canvas/SafeArea/screen/t1095"));
    EXPECT_EQ(Hand(1095), nullptr);
    // The step counts as finished for this run, but the stored index stays at -1 because its row
    // has IsRealEnd 0. That is why rebuilding from the profile below opens it again.
    EXPECT_FALSE(GunGuideUtil::Instance()->IsGuide(10, 0));
    EXPECT_EQ(GunGameData::GetEndGuideIndex(10), -1);

    // Start-up again: the sequences are rebuilt from the profile and the screen made anew.
    engine::Destroy(screen);
    StepFrames(1);
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    screen = MakeRect("screen", engine::GameObject::Find("Canvas/SafeArea"), {1080, 1920});
    Target(1095, 95, {0, 0});
    StepSeconds(0.6f);
    EXPECT_NE(Hand(1095), nullptr);
}

TEST_F(GuideTest, ATouchReachesTheRealButtonBeneathAndFinishesOnlyOneStep) {
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    int clicks = 0;
    engine::Button* real = MakeButton("real", screen, {300, 300}, {0, 0}, &clicks);
    // The second step's target lies under the first: the touch that finishes step 0 shows
    // step 1's hand but must not finish it as well.
    Target(1111, 111, {0, 0}, real->gameObject());
    // Created after 1111 under the same parent, so it is drawn on top and takes the touch first.
    Target(1110, 110, {0, 0}, real->gameObject());
    StepSeconds(0.6f);
    ASSERT_NE(Hand(1110), nullptr);
    ASSERT_TRUE(Tap("Canvas/SafeArea/screen/real/t1110"));
    // The target is a child of the button and covers its middle, so this one click shows that the
    // touch is passed on rather than swallowed.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GunGameData::GetEndGuideIndex(11), 0);
    EXPECT_NE(Hand(1111), nullptr);
}

TEST_F(GuideTest, AHiddenTargetDropsItsHandAndGetsItBackWhenShownAgain) {
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    GuideBtn* t = Target(1090, 90, {0, 0});
    StepSeconds(0.6f);
    ASSERT_NE(Hand(1090), nullptr);
    t->gameObject()->SetActive(false);
    // Hiding drops both the hand and the registered target at once but does not finish the step,
    // so showing the target again only has to wait out the check.
    EXPECT_EQ(Hand(1090), nullptr);
    EXPECT_EQ(GunGuideUtil::Instance()->GetGuideBtn(1090), nullptr);
    t->gameObject()->SetActive(true);
    StepSeconds(0.6f);
    EXPECT_NE(Hand(1090), nullptr);
}

TEST_F(GuideTest, TheTutorialOverlayClosesOnContinue) {
    ASSERT_NE(GunLayerManager::ShowLayer(GunConsts::Layer::GuideLayer), nullptr);
    StepFrames(1);
    ASSERT_TRUE(Tap("Canvas_High/GuideLayer/root/continueBtn"));
    // Gives the close a frame to take effect before the layer is looked up by its path.
    StepFrames(1);
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/GuideLayer"), nullptr);
}
