/*
 * Checks that calls made through GunProgressSeams reach the reward pop-ups and the guide once
 * GunProgressWiring::Install has run. The set-up loads the tables and the main scene first, since
 * the pop-ups take their rows and canvases from them.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/composition/GunProgressSeams.h"
#include "game/guide/GuideBtn.h"
#include "game/guide/GunGuideUtil.h"
#include "game/reward/GunProgressWiring.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;

class ProgressWiringTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        ASSERT_TRUE(LoadMainScene());
        GunProgressWiring::Install();
    }
};

TEST_F(ProgressWiringTest, ABoardLevelUpOpensTheSpecialPopUpAndAMissingRowStillGivesTouchesBack) {
    GunProgressSeams::ShowRewardLayer("6", "4", false);
    StepFrames(1);
    EXPECT_TRUE(GunSpecialRewardLayer::s_instance);
    GunSpecialRewardLayer::s_instance->OnClickClose();
    StepFrames(2);

    // Touches are switched off first, so the click on the probe proves that closing the plain
    // pop-up switched them on again.
    GunLayerManager::SetOperationsState(false);
    GunProgressSeams::ShowRewardLayer("6", "999", false);  // no gun row: the plain pop-up
    StepFrames(1);
    EXPECT_TRUE(GunRewardLayer::s_instance);
    engine::GameObject* safeArea = engine::GameObject::Find("Canvas/SafeArea");
    int clicks = 0;
    MakeButton("probe", safeArea, {200, 200}, {0, 0}, &clicks);
    GunRewardLayer::s_instance->OnClickClose();
    StepFrames(2);
    ASSERT_TRUE(Tap("Canvas/SafeArea/probe"));
    EXPECT_EQ(clicks, 1) << "the main canvas takes touches again";
}

TEST_F(ProgressWiringTest, BoardTargetsBecomeGuideTargetsOnce) {
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    engine::GameObject* slot =
        MakeImage("slot", engine::GameObject::Find("Canvas/SafeArea"), {160, 160})->gameObject();
    GunProgressSeams::AttachGuideTarget(slot, 1008, 7, nullptr);
    // The same call is repeated to show that a slot does not collect a second target.
    GunProgressSeams::AttachGuideTarget(slot, 1008, 7, nullptr);
    int targets = 0;
    // The components are counted one by one, because GetComponent returns a single one and would
    // hide a duplicate.
    for (const auto& c : slot->components()) targets += dynamic_cast<GuideBtn*>(c.get()) != nullptr;
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(GunGuideUtil::Instance()->GetGuideBtn(1008), slot->GetComponent<GuideBtn>());
}
