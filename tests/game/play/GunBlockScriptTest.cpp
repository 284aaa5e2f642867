// Blocks judging themselves at fixed steps: the hit and perfect windows, lane placement, long
// holds scored on the song's sixteenth notes at any frame rate, which misses cost a heart, colour
// changes and stars.
#include <gtest/gtest.h>

#include "engine/scene/Renderers.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/play/GunPlaySession.h"
#include "tests/game/play/PlayFixture.h"

using namespace play_test;
using testing_support::StepFrames;
using testing_support::StepSeconds;

namespace {

class BlockTest : public PlayTest {
protected:
    // Song 3 of the shipped table: 120 bpm, 4 hearts.
    static constexpr int kSong = 3;

    void StartWithAim(std::vector<NodeData>& map, float aimX, float speed = 3) {
        Begin(kSong, map, speed);
        TapStart();
        Gun()->SetSizeOffset(0.3f);
        PlaceMark(aimX);
    }
};

TEST_F(BlockTest, WindowFiguresAtSpeedThree) {
    // Entry at 10 s, block half-length 0.5, mark half-width 0.3: perfect up to 10.1667 s, good up
    // to 10.2667 s, missed after; never judged before its time.
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 10.f, 0.5f)};
    StartWithAim(map, -3);
    StepToClock(7);
    GunBlockScript* block = Block(1);
    ASSERT_NE(block, nullptr);
    Gun()->SetSizeOffset(0.3f);
    EXPECT_NEAR(block->PerfectWindowEnd(), 10.1667f, 1e-4);
    EXPECT_NEAR(block->HitWindowEnd(), 10.2667f, 1e-4);
    struct Case {
        float clock;
        int level;
    };
    for (Case c : {Case{10.f, 2}, Case{10.16f, 2}, Case{10.17f, 1}, Case{10.26f, 1}, Case{10.27f, 0}}) {
        scene_->musicPlayTime = c.clock;
        EXPECT_EQ(block->GetScoreLevel(), c.level) << "at " << c.clock;
    }
}

struct ArrivalCase {
    const char* name;
    float arrive;  // when the mark moves onto the block's lane
    int perfect, good, missed;
};

class Arrival : public BlockTest, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrival, JudgesTheFrameTheAimArrives) {
    const ArrivalCase c = GetParam();
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 10.f, 1.0f)};
    StartWithAim(map, -3);
    StepToClock(c.arrive);
    EXPECT_TRUE(OnRoad(1)) << "nothing judged before the aim arrives";
    EXPECT_EQ(Block(1)->state, c.arrive > 10.27f ? eBlockState::eMiss : eBlockState::eInit);
    PlaceMark(3);
    StepToClock(10.5f);
    EXPECT_EQ(scene_->session.PerfectCnt, c.perfect);
    EXPECT_EQ(scene_->session.GoodCnt, c.good);
    EXPECT_EQ(scene_->missCount, c.missed);
}

INSTANTIATE_TEST_SUITE_P(Windows, Arrival,
                         testing::Values(ArrivalCase{"Early", 9.9f, 1, 0, 0},
                                         ArrivalCase{"InPerfect", 10.1f, 1, 0, 0},
                                         ArrivalCase{"InGood", 10.2f, 0, 1, 0},
                                         ArrivalCase{"Late", 10.4f, 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The aim counts at the moment the move happened (the input's own time), not at the frame that
// handled it: a move made a frame ago, just inside the perfect window, is perfect although the
// frame that takes it lies past the window; the same move made as the frame takes it is good.
class MoveAge : public BlockTest, public testing::WithParamInterface<float> {};

TEST_P(MoveAge, AMoveIsJudgedAtTheMomentItHappenedNotAtTheFrameThatTookIt) {
    const float age = GetParam();
    // Off the frames' grid, so no frame lands on the window's end.
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 10.005f, 1.0f)};
    StartWithAim(map, -3);
    StepToClock(9);
    ASSERT_NE(Block(1), nullptr);
    const float perfectEnd = Block(1)->PerfectWindowEnd();
    while (scene_->musicPlayTime + 1.f / 60 <= perfectEnd) StepFrames(1);
    ASSERT_LT(scene_->musicPlayTime, perfectEnd);
    const float away = Gun()->GetPosX();
    PlaceMark(3);
    const float on = Gun()->GetPosX();
    // The same move again, now with its age.
    Gun()->SetPosX(away);
    Gun()->ClearMoves();
    Gun()->SetPosX(on, age);
    StepFrames(1);
    ASSERT_GT(scene_->musicPlayTime, perfectEnd);
    EXPECT_EQ(scene_->session.PerfectCnt, age > 0 ? 1 : 0);
    EXPECT_EQ(scene_->session.GoodCnt, age > 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Ages, MoveAge, testing::Values(0.f, 1.f / 60), [](const auto& info) {
    return info.param > 0 ? std::string("AFrameAgo") : std::string("AsTaken");
});

TEST_F(BlockTest, TheMarkAtTheBlocksEdgeStillHits) {
    // Mark half-width 0.3 + block half-width 0.5: a block 0.8 off the aim is covered, 0.81 is not.
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 2.f, 0.5f),
                                 Entry(2, eBlockType::Normal, 3.f, 0.5f)};
    StartWithAim(map, 0.8f);
    StepToClock(2.05f);
    EXPECT_FALSE(OnRoad(1));
    EXPECT_EQ(scene_->session.PerfectCnt, 1);
    PlaceMark(0.81f);
    StepToClock(3.4f);
    EXPECT_EQ(scene_->missCount, 1);
}

TEST_F(BlockTest, LanesSpreadAcrossTheRoadScaledByDifficulty) {
    struct Case {
        float posX, difficulty, expected;
    };
    EXPECT_FLOAT_EQ(GunPlaySession::DifficultyX, 1.0f) << "blocks spread over the whole road by default";
    for (Case c :
         {Case{0.5f, 1, 0}, Case{0.5f, 0.5f, 0}, Case{0, 1, -3}, Case{1, 1, 3}, Case{1, 0.5f, 1.5f}}) {
        GunPlaySession::DifficultyX = c.difficulty;
        std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 2.f, c.posX)};
        Begin(kSong, map);
        ASSERT_NE(Block(1), nullptr);
        EXPECT_FLOAT_EQ(scene_->roadWidth, 3) << "the scene template's camera makes a road 3 wide";
        EXPECT_NEAR(Block(1)->posX(), c.expected, 1e-5) << c.posX << " at difficulty " << c.difficulty;
        EXPECT_NEAR(Block(1)->transform()->localPosition().y, 2 * 3, 1e-5) << "placed at time × speed";
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        StepFrames(1);
        GunGameData::GameSceneEnterCnt(5);
    }
    GunPlaySession::DifficultyX = 1;
}

// A one-second hold at 120 bpm scores on contact and then on each of its eight sixteenth notes
// (the last on its end), every one perfect: the same nine scores whatever the frame rate, each on
// the first frame at or after its note.
class HoldAtRate : public BlockTest, public testing::WithParamInterface<float> {};

TEST_P(HoldAtRate, ScoresOnEverySixteenthNoteOfTheSong) {
    const float dt = 1.f / GetParam();
    std::vector<NodeData> map = {Hold(1, 10.f, 11.f, 0.5f)};
    StartWithAim(map, 0);
    std::vector<float> scoredAt;  // the clock of the frame of each score
    int64_t gold = 0;
    while (scene_->musicPlayTime < 11.5f) {
        StepFrames(1, dt);
        for (; gold < scene_->goldCount; gold += 100) scoredAt.push_back(scene_->musicPlayTime);
    }
    ASSERT_EQ(scoredAt.size(), 9u);
    EXPECT_LT(scoredAt.front() - 10.f, dt + 1e-4) << "the first score comes on the first frame of contact";
    for (size_t k = 1; k < scoredAt.size(); ++k) {
        const float note = 10.f + 0.125f * static_cast<float>(k);
        EXPECT_GE(scoredAt[k], note - 1e-4) << "score " << k;
        EXPECT_LT(scoredAt[k], note + dt + 1e-4) << "score " << k;
    }
    EXPECT_EQ(scene_->missCount, 0);
    EXPECT_EQ(scene_->session.PerfectCnt, 9) << "holds score perfect to their end";
    EXPECT_FALSE(OnRoad(1));
}

INSTANTIATE_TEST_SUITE_P(Rates, HoldAtRate, testing::Values(30.f, 60.f, 144.f, 240.f), [](const auto& info) {
    return std::to_string(static_cast<int>(info.param)) + "Hz";
});

TEST_F(BlockTest, LeavingAHoldEarlyCostsNothing) {
    std::vector<NodeData> map = {Hold(1, 10.f, 12.f, 0.5f)};
    StartWithAim(map, 0);
    StepToClock(10.5f);
    EXPECT_EQ(Block(1)->state, eBlockState::eCollider);
    PlaceMark(-3);
    StepFrames(2);
    EXPECT_FALSE(OnRoad(1));
    EXPECT_EQ(scene_->missCount, 0);
    EXPECT_EQ(Hud()->curHp, 4);
}

TEST_F(BlockTest, AHoldReachedOnlyAfterItsEndMissesOnceAndTouchingItScoresOnce) {
    // The end sits between two frames, and the aim comes over the block only with the frame that
    // carries the clock past it: it was never on the hold while it lasted.
    std::vector<NodeData> map = {Hold(1, 10.f, 11.005f, 0.5f)};
    StartWithAim(map, -3);
    while (scene_->musicPlayTime + 1.f / 60 < 11.005f) StepFrames(1);
    EXPECT_EQ(scene_->goldCount, 0);
    PlaceMark(0);
    StepFrames(1);
    ASSERT_GE(scene_->musicPlayTime, 11.005f);
    EXPECT_EQ(scene_->goldCount, 0);
    EXPECT_EQ(scene_->missCount, 1);
    EXPECT_EQ(Hud()->curHp, 3);
    // Staying on the missed block scores once, with no second miss, and it leaves the road.
    StepFrames(3);
    EXPECT_EQ(scene_->missCount, 1);
    EXPECT_EQ(scene_->goldCount, 100);
    EXPECT_FALSE(OnRoad(1));
}

struct MissCase {
    eBlockType type;
    bool costsHeart;
};

class MissedType : public BlockTest, public testing::WithParamInterface<MissCase> {};

TEST_P(MissedType, CostsAHeartUnlessGoldOrKey) {
    const MissCase c = GetParam();
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 2.f, 0.5f), Entry(2, c.type, 3.f, 1.f),
                                 Entry(3, eBlockType::Gold, 30.f)};
    StartWithAim(map, 0);
    StepToClock(2.1f);
    ASSERT_EQ(scene_->comboCount, 1);
    PlaceMark(-3);
    StepToClock(3.5f);
    EXPECT_EQ(Hud()->curHp, c.costsHeart ? 3 : 4);
    EXPECT_EQ(scene_->comboCount, c.costsHeart ? 0 : 1);
    EXPECT_EQ(scene_->missCount, c.costsHeart ? 1 : 0);
    EXPECT_EQ(PoolManager::FindPool("miss_ui") != nullptr, c.costsHeart)
        << "miss feedback only for penalised misses";
    // The missed block stays on the road until two seconds after its time.
    EXPECT_TRUE(OnRoad(2));
    StepToClock(5.05f);
    EXPECT_FALSE(OnRoad(2));
}

INSTANTIATE_TEST_SUITE_P(
    Types, MissedType,
    testing::Values(MissCase{eBlockType::Normal, true}, MissCase{eBlockType::Short, true},
                    MissCase{eBlockType::ChangeColor, true}, MissCase{eBlockType::Star, true},
                    MissCase{eBlockType::Gold, false}, MissCase{eBlockType::Key, false}),
    [](const auto& info) { return "Type" + std::to_string(static_cast<int>(info.param.type)); });

TEST_F(BlockTest, AColourChangeAdvancesTheSceneColourOncePerBlock) {
    struct Case {
        const char* name;
        float aim;  // 0 hits it on its frame; 3 misses it
    };
    for (Case c : {Case{"hit", 0}, Case{"missed", 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<NodeData> map = {Entry(1, eBlockType::ChangeColor, 2.f, 0.5f),
                                     Entry(2, eBlockType::Gold, 6.f)};
        GunGameData::GameSceneEnterCnt(5);
        StartWithAim(map, c.aim);
        const int before = scene_->GetCurColorIndex();
        const int colours = static_cast<int>(scene_->listColors.size());
        StepToClock(4.5f);
        EXPECT_EQ(scene_->GetCurColorIndex(), (before + 1) % colours);
        EXPECT_TRUE(scene_->IsChangeColor());
        EXPECT_EQ(scene_->IsColiderColor(), c.aim == 0);
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        StepFrames(1);
    }
}

TEST_F(BlockTest, AStarBlockHitRaisesThePlaysStarsAndAKeyComesOncePerPlay) {
    GunGameData::KeyCnt(0);
    std::vector<NodeData> map = {Entry(1, eBlockType::Star, 2.f, 0.5f), Entry(2, eBlockType::Key, 3.f, 0.5f),
                                 Entry(3, eBlockType::Key, 4.f, 0.5f), Entry(4, eBlockType::Gold, 30.f, 0.f)};
    StartWithAim(map, 0);
    StepToClock(2.1f);
    EXPECT_EQ(scene_->session.GetGameStarCnt, 1);
    StepToClock(3.1f);
    EXPECT_TRUE(scene_->mIsGetKey);
    EXPECT_EQ(Hud()->keyCnt, 1);
    StepToClock(4.1f);
    EXPECT_EQ(Hud()->keyCnt, 1) << "a second key block adds no key";
    EXPECT_EQ(scene_->goldCount, 300) << "but it still scores as a hit";
}

TEST_F(BlockTest, ReleasedBlocksGoBackToTheirPoolAndAreReused) {
    std::vector<NodeData> map;
    for (int i = 0; i < 40; ++i) map.push_back(Entry(i + 1, eBlockType::Normal, 1.f + 0.25f * i, 0.5f));
    map.push_back(Entry(41, eBlockType::Gold, 30.f, 0.f));
    StartWithAim(map, 0);
    StepToClock(12);
    EXPECT_EQ(scene_->session.PerfectCnt, 40);
    auto* pool = PoolManager::FindPool("block2D");
    ASSERT_NE(pool, nullptr);
    // Fourteen blocks fit in the 3.5 s lead at four a second; no more than that was ever made.
    EXPECT_LE(pool->idleCount(), 16u);
    EXPECT_GE(pool->idleCount(), 1u);
}

}  // namespace

namespace {

// A long block is drawn as long as its hold: its body, one picture stretched between the caps,
// covers the whole distance from cap to cap whatever the hold's length.
TEST_F(BlockTest, ALongBlocksBodyReachesFromCapToCap) {
    std::vector<NodeData> map = {Hold(1, 4.f, 5.f, 0.5f), Hold(2, 8.f, 10.5f, 0.5f),
                                 Hold(3, 12.f, 12.4f, 0.5f), Entry(4, eBlockType::Gold, 30.f)};
    StartWithAim(map, -3, 6);
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        StepToClock(map[static_cast<size_t>(index - 1)].startTime - 1);
        GunBlockScript* block = Block(index);
        ASSERT_NE(block, nullptr);
        auto* body = block->_middle->gameObject()->GetComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(body && body->sprite);
        const float drawn = body->sprite->size().y / 100.f * block->_middle->lossyScale().y;
        const float between = block->_top->position().y - block->_bottom->position().y;
        EXPECT_NEAR(drawn, between, 1e-3f) << "the body leaves a gap between its caps";
    }
}

// Gold entries come on the plain block and carry a coin; a pooled block that carried one before
// shows none for a normal entry.
TEST_F(BlockTest, GoldBlocksCarryACoinAndOthersDoNot) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 1.f, 0.1f),
                                 Entry(2, eBlockType::Normal, 3.f, 0.9f), Entry(3, eBlockType::Gold, 30.f)};
    StartWithAim(map, 0);
    StepToClock(0.1f);
    ASSERT_NE(Block(1), nullptr);
    ASSERT_NE(Block(1)->_goldMark, nullptr);
    EXPECT_TRUE(Block(1)->_goldMark->activeSelf());
    StepToClock(2.5f);  // the gold block left; its object may carry the normal entry now
    ASSERT_NE(Block(2), nullptr);
    EXPECT_FALSE(Block(2)->_goldMark->activeSelf());
}

}  // namespace
