// The steering panel and the gun, driven by real pointer drags through the event system: mark
// travel and drag gain, the road mapping, yaw, mark width from the gun, IsInSize bounds, charms.
#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "tests/game/play/PlayFixture.h"

using namespace play_test;
using testing_support::StepFrames;

namespace {

class SteeringTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        map_ = {Entry(1, eBlockType::Gold, 30.f)};
        Begin(1, map_);
        TapStart();
    }
    float MarkX() const { return Panel()->markX(); }
    float Yaw() const {
        const float y = Gun()->weaponRT->localEulerAngles().y;
        return y > 180 ? y - 360 : y;
    }
    // A finger pressed in the middle of the road moved by `dx` screen pixels, in five moves.
    void DragBy(float dx) {
        const engine::Vec2 from{540, 900};
        testing_support::Drag(from, {from.x + dx, from.y}, 5);
    }
    std::vector<NodeData> map_;
};

TEST_F(SteeringTest, TheMarkTravelsOneAndAHalfUnitsPerPixelWithinTheScreen) {
    // The shipped base gun keeps the template mark 200 units wide: travel ±440 at W = 1080.
    ASSERT_NEAR(Panel()->target->rectTransform()->sizeDelta().x, 200, 1e-3);
    EXPECT_NEAR(Panel()->sizeX(), 440, 1e-3);
    EXPECT_NEAR(MarkX(), 0, 1e-3);
    DragBy(100);
    EXPECT_NEAR(MarkX(), 150, 1e-3);
    EXPECT_NEAR(Panel()->targetRoot->anchoredPosition().x, 150, 1e-3) << "the decoration moves with the mark";
    DragBy(-400);
    EXPECT_NEAR(MarkX(), -440, 1e-3) << "clamped where the mark's edge meets the screen's";
    DragBy(260);
    EXPECT_NEAR(MarkX(), -50, 1e-3) << "a new drag starts from where the mark is";
}

// The same feel on any window: a drag across a fifth of the window moves the mark by the same
// share of its travel (1.5x the finger, as on the 1080-pixel reference layout) at 540, 800 and
// 1440 pixels wide, scaled by the player's sensitivity and clamped at the screen's edges.
class DragGainAtWidth : public SteeringTest, public testing::WithParamInterface<int> {
protected:
    // The window resized to the width (the phone's shape kept), as the desktop frontend does it.
    void SetUp() override {
        SteeringTest::SetUp();
        const int w = GetParam();
        engine::Screen::SetResolution(w, w * 16 / 9);
        for (engine::Canvas* c : engine::Canvas::SortedRootCanvases()) c->FitToScreen();
        StepFrames(1);
    }
};

TEST_P(DragGainAtWidth, ADragAcrossAShareOfTheWindowMovesTheMarkByTheSameShare) {
    const float w = static_cast<float>(GetParam());
    ASSERT_NEAR(Panel()->sizeX(), 440, 1e-3) << "the mark's travel in UI units is the same on every screen";
    struct Case {
        float sensitivity;
        float mark;  // UI units, after a drag of a fifth of the window from the centre
    };
    for (Case c : {Case{1, 324}, Case{0.5f, 162}, Case{2, 440}, Case{7, 440}}) {
        SCOPED_TRACE(c.sensitivity);
        GunGameData::DragSensitivity(c.sensitivity);
        PlaceMark(0);
        const engine::Vec2 from{w * 0.5f, w * 0.8f};
        testing_support::Drag(from, {from.x + w / 5, from.y}, 5);
        EXPECT_NEAR(MarkX(), c.mark, 0.5f);
        if (c.mark < 440) {
            // On screen: the mark moved 1.5 × sensitivity times as far as the finger.
            EXPECT_NEAR(MarkX() * w / 1080.f, 1.5f * c.sensitivity * w / 5, 0.5f);
        }
    }
    EXPECT_FLOAT_EQ(GunGameData::DragSensitivity(), GunGameData::kMaxDragSensitivity) << "stored clamped";
}

INSTANTIATE_TEST_SUITE_P(Windows, DragGainAtWidth, testing::Values(540, 800, 1440),
                         [](const auto& info) { return std::to_string(info.param) + "Wide"; });

TEST_F(SteeringTest, TheMarkMapsOntoTheRoadAndTheGunYawsTowardIt) {
    EXPECT_NEAR(Gun()->mSizeOffset, 200.f / 1080 * 3, 1e-4);  // ≈ 0.5556
    struct Case {
        float drag, mark, roadX, yaw;
    };
    // From the centre: +440 is the right end (27°), −220 half way left (−12.5°).
    for (Case c :
         {Case{300, 440, 2.4444f, 27}, Case{-440, -220, -1.2222f, -12.5f}, Case{146.6667f, 0, 0, 0}}) {
        DragBy(c.drag);
        StepFrames(1);
        EXPECT_NEAR(MarkX(), c.mark, 1e-2);
        EXPECT_NEAR(Gun()->GetPosX(), c.roadX, 1e-3) << "at mark " << c.mark;
        EXPECT_NEAR(Yaw(), c.yaw, 1e-2) << "at mark " << c.mark;
        // Seen from the play camera the yaw turns the muzzle to the mark's side of the road.
        ASSERT_TRUE(Gun()->weapon);
        const engine::Transform* muzzle = Gun()->weapon->transform()->Find("model/gun/root/muzzle");
        ASSERT_NE(muzzle, nullptr);
        const engine::Vec3 grip = Gun()->weaponRoot->position(), tip = muzzle->position();
        EXPECT_GT(tip.y, grip.y) << "the gun points up the road";
        if (c.mark != 0) {
            EXPECT_EQ(tip.x > grip.x, c.mark > 0) << "at mark " << c.mark;
        }
    }
}

TEST_F(SteeringTest, BlocksMeetTheMarksHeightAtTheirTime) {
    const float markY = Panel()->target->rectTransform()->anchoredPosition().y;
    const float expected = markY * 3 * 2 / 1080;
    EXPECT_NEAR(Gun()->GetPosY(), expected, 1e-4);
    EXPECT_NEAR(scene_->blockTrans->localPosition().y, expected, 1e-4);
    StepToClock(2);
    // Gun and camera advance with the clock.
    EXPECT_NEAR(Gun()->transform()->localPosition().y, scene_->musicPlayTime * 3, 1e-3);
    EXPECT_NEAR(scene_->cameraTrans->localPosition().y, Gun()->transform()->localPosition().y, 1e-3);
}

TEST_F(SteeringTest, CoverageBoundsAreInclusive) {
    Gun()->SetSizeOffset(0.5f);
    Gun()->SetPosX(0);
    EXPECT_TRUE(Gun()->IsInSize(1.0f, 0.5f));
    EXPECT_TRUE(Gun()->IsInSize(-1.0f, 0.5f));
    EXPECT_FALSE(Gun()->IsInSize(1.01f, 0.5f));
    EXPECT_FALSE(Gun()->IsInSize(-1.01f, 0.5f));
}

TEST_F(SteeringTest, ChangingTheGunKeepsTheCharmOnTheNewModel) {
    GunGameData::UnlockCharm(8002);
    scene_->SetPlayCharmSkin("8002");
    ASSERT_TRUE(Gun()->charmObj());
    EXPECT_EQ(Gun()->charmObj()->name(), "8002");
    scene_->SetPlayerSkin("6010_smg1");
    StepFrames(1);
    ASSERT_TRUE(Gun()->weapon);
    EXPECT_EQ(Gun()->weapon->name(), "6010_smg1_anim");
    ASSERT_TRUE(Gun()->charmObj());
    EXPECT_TRUE(Gun()->charmObj()->transform()->IsChildOf(Gun()->weapon->transform()))
        << "the charm hangs on the new model's charm root";
    EXPECT_GT(Gun()->GetCharmCoinBuff(), 1.f);
    GunGameData::SetInt("Charm_8002", 0);
    EXPECT_FLOAT_EQ(Gun()->GetCharmCoinBuff(), 1.f) << "a worn but locked charm gives nothing";
}

TEST_F(SteeringTest, EveryHitReplaysTheMuzzleFlashOfTheEquippedGunFire) {
    EXPECT_EQ(Gun()->muzzleEffectName(), "muzzlefire7001");
    Gun()->ColiderBlock();
    ASSERT_TRUE(Gun()->bulletEffect);
    EXPECT_FALSE(Gun()->bulletEffect->activeSelf()) << "off for the frame of the shot";
    StepFrames(1);
    EXPECT_TRUE(Gun()->bulletEffect->activeSelf()) << "on again the next frame, from its start";
}

}  // namespace
