// The key chests asking the real ad facade (over a scripted SDK) for three more keys.
#include <gtest/gtest.h>

#include "game/data/GunGameData.h"
#include "game/reward/GunKeyCollectLayer.h"
#include "game/reward/RandomPool.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/ads/AdsFixture.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {

const std::string kLayer = "Canvas/SafeArea/GunKeyCollectLayer/content/";
const MediationAdInfo kInfo{"unit", "REWARDED", "net", "", 0.01};

// Opens the chest layer in SetUp, after the SDK has been initialised, so each test starts with no
// keys and the ad offer up. The first-opening flag and the seed are set beforehand because opening
// reads the flag.
class KeyChestAdsTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        InitSdk();
        GunGameData::IsFirstOpenKeyReward(1);
        RandomPool::Seed(4);
        layer = dynamic_cast<GunKeyCollectLayer*>(
            GunLayerManager::ShowLayer(GunConsts::Layer::GunKeyCollectLayer));
        ASSERT_NE(layer, nullptr);
        StepSeconds(0.6f);
        // The keys are spent directly: a big reward's pop-up from opened chests would cover the
        // ad button.
        layer->KeyCnt(0);
    }
    GunKeyCollectLayer* layer = nullptr;
};

}  // namespace

TEST_F(KeyChestAdsTest, AWatchedAdGivesThreeKeysAndAMissingAdLeavesThemAtNothing) {
    ASSERT_TRUE(Tap(kLayer + "bottom/adRoot/adBtn"));
    engine::Clock::Advance(3.3);  // the facade waits up to 3 s of wall time for an ad to load
    StepFrames(2);
    EXPECT_EQ(layer->KeyCnt(), 0);
    EXPECT_EQ(layer->adCnt(), 0);
    EXPECT_TRUE(
        engine::GameObject::Find("Canvas/SafeArea/GunKeyCollectLayer/content/bottom/adRoot")->activeSelf());

    // Puts the second tap well clear of the first, so the ad debounce does not swallow it.
    engine::Clock::Advance(60);
    sdk->ready[MediationFormat::Rewarded] = true;
    ASSERT_TRUE(Tap(kLayer + "bottom/adRoot/adBtn"));
    ASSERT_EQ(sdk->Count("show", MediationFormat::Rewarded), 1);
    // The script reports the reward first and then the closed ad; the keys are checked once both
    // have arrived.
    Fire(sdk->cb.rewarded.onReceivedReward, "unit", MediationReward{"coin", 1}, kInfo);
    Fire(sdk->cb.rewarded.onHidden, "unit", kInfo);
    EXPECT_EQ(layer->KeyCnt(), 3);
    // The earlier attempt without an ad must not have been counted.
    EXPECT_EQ(layer->adCnt(), 1);
    EXPECT_EQ(ads->rewardType, AdType::GetKey);
}

TEST_F(KeyChestAdsTest, ClosingBringsBackTheBannerTheGameWants) {
    struct Case {
        bool wanted;
        int shows;
    };
    for (Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.wanted);
        // The first pass uses the layer from SetUp; the second has to open its own.
        if (!layer) {
            layer = dynamic_cast<GunKeyCollectLayer*>(
                GunLayerManager::ShowLayer(GunConsts::Layer::GunKeyCollectLayer));
            StepFrames(2);
        }
        // Drops the calls recorded so far, so that the count covers closing alone.
        sdk->calls.clear();
        ads->IsBannerShow = c.wanted;
        layer->Leave();
        StepFrames(2);
        // Leaving destroys the layer, so the pointer is cleared, which also makes the next pass
        // open a new one.
        layer = nullptr;
        EXPECT_EQ(sdk->Count("showView", MediationFormat::Banner), c.shows);
        EXPECT_EQ(engine::GameObject::Find("Canvas/SafeArea/GunKeyCollectLayer"), nullptr);
    }
}
