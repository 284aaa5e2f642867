/*
 * Plays the key chest screen by tapping objects found by path and stepping frames, then checks
 * keys, drawn rewards, balances and pop-ups. Open brings the layer up with a fixed random seed,
 * and OpenChest taps a chest and waits out its reveal, closing a big reward's pop-up if one came.
 * The saved state in GunGameData drives the cases: the stored keys, the first-opening flag and
 * what is already unlocked. It must therefore be set before Open, as must any replaced reward
 * table. Several tests read the next unlockable item before tapping, because the grant changes the
 * answer.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/messages/Messages.h"
#include "engine/text/Format.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/language/GunLanguagesTable.h"
#include "game/reward/GunKeyCollectLayer.h"
#include "game/reward/GunKeyRewardItem.h"
#include "game/reward/GunRewardItem.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/RandomPool.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunKeyRewardTable.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunBackKey.h"
#include "game/ui/GunConfirmLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {

// Root of the paths given to Tap and Active. Pop-ups live under Canvas_High instead, so their
// paths are written out in full.
const std::string kLayer = "Canvas/SafeArea/GunKeyCollectLayer/content/";

class KeyChestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
    }
    // Loads the scene only when it is not there yet, so one test can open the layer repeatedly.
    // The result is null if the scene fails to load or the layer has another type, so callers
    // assert it before use.
    GunKeyCollectLayer* Open() {
        if (!engine::GameObject::Find("Canvas_High") && !LoadMainScene()) return nullptr;
        RandomPool::Seed(42);
        auto* layer = dynamic_cast<GunKeyCollectLayer*>(
            GunLayerManager::ShowLayer(GunConsts::Layer::GunKeyCollectLayer));
        StepFrames(2);
        return layer;
    }
    // Opens one chest by tapping it and lets its reveal finish; a big reward's pop-up is closed
    // so it does not cover the next chest.
    void OpenChest(int i, bool closePopUp = true) {
        // A failed assertion here returns from this helper but not from the calling test, which
        // carries on with its next line.
        ASSERT_TRUE(Tap(kLayer + "rewardItemRoot/chest" + std::to_string(i)));
        // Long enough for the big reward's announcement, which a test below finds absent at 0.5 s
        // and present at 1.1 s.
        StepSeconds(1.1f);
        if (closePopUp && engine::GameObject::Find("Canvas_High/GunRewardLayer")) CloseRewardLayer();
    }
    // A missing object counts as inactive, and so does one that is switched on under a hidden
    // parent.
    static bool Active(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(kLayer + path);
        return go && go->activeInHierarchy();
    }
    static void CloseRewardLayer() {
        // The pop-up's close button takes no tap until its entrance of about two seconds is over.
        StepSeconds(2.1f);
        ASSERT_TRUE(Tap("Canvas_High/GunRewardLayer/root/btn_close"));
        StepFrames(2);
    }
};

}  // namespace

TEST_F(KeyChestTest, NineChestsTakeTheThreeKeysAndTwoAdsThenOnlyNextIsOffered) {
    GunGameData::KeyCnt(3);
    GunGameData::IsFirstOpenKeyReward(1);
    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(GunGameData::KeyCnt(), 0) << "keys are spent on entry";
    StepSeconds(0.6f);  // the ad group settles
    int chest = 0;
    // Each round spends three keys on the next three chests: 0 to 2, 3 to 5, then 6 to 8. The ads
    // after rounds 0 and 1 refill the keys, which gives the two ads counted below; after round 2
    // no chest is left to offer keys for.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(layer->KeyCnt(), 3);
        EXPECT_TRUE(Active("bottom/commonRoot"));
        EXPECT_FALSE(Active("bottom/adRoot"));
        for (int k = 0; k < 3; ++k) OpenChest(chest++);
        EXPECT_EQ(layer->KeyCnt(), 0);
        EXPECT_FALSE(Active("bottom/commonRoot"));
        if (round < 2) {
            EXPECT_TRUE(Active("bottom/adRoot")) << "round " << round;
            EXPECT_FALSE(Active("bottom/nextRoot"));
            engine::Clock::Advance(10);  // a player opening chests, well past the ad debounce
            ASSERT_TRUE(Tap(kLayer + "bottom/adRoot/adBtn"));
        } else {
            EXPECT_FALSE(Active("bottom/adRoot"));
            EXPECT_TRUE(Active("bottom/nextRoot"));
        }
    }
    EXPECT_EQ(layer->adCnt(), 2);
    for (GunKeyRewardItem* c : layer->rewardItems) EXPECT_TRUE(c->isRewardClick);
    // Nine draws empty the pool, so a drawn reward is taken out and cannot come up twice.
    EXPECT_EQ(layer->rewardPool()->remaining(), 0u);
    EXPECT_EQ(layer->KeyLst[0]->sprite->name, "jl_icn_ys3");

    int closes = 0;
    auto sub = engine::Messages::Subscribe("KeyCollectLayerClose", [&](const engine::Message&) { ++closes; });
    ASSERT_TRUE(Tap(kLayer + "bottom/nextRoot/nextBtn"));
    StepFrames(2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(engine::GameObject::Find("Canvas/SafeArea/GunKeyCollectLayer"), nullptr);
}

TEST_F(KeyChestTest, WithoutKeysAChestStaysShutAndAFailedAdKeepsTheOfferUp) {
    // The stored key count is not set here, yet the layer is expected to open with enough keys for
    // three chests.
    GunGameData::IsFirstOpenKeyReward(1);
    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    for (int k = 0; k < 3; ++k) OpenChest(k);
    // Noted before the fourth tap, to show that a refused chest takes no draw from the pool.
    const size_t left = layer->rewardPool()->remaining();
    ASSERT_TRUE(Tap(kLayer + "rewardItemRoot/chest5"));
    StepFrames(2);
    EXPECT_FALSE(layer->rewardItems[5]->isRewardClick);
    EXPECT_EQ(layer->rewardPool()->remaining(), left);
    EXPECT_TRUE(engine::GameObject::Find("Canvas_High")->transform()->childCount() > 0) << "a tip shows";

    // Calls the ad callback directly with a failed result, so no ad has to be played. Neither the
    // keys nor the count of ads used may change.
    layer->OnAdRewarded(false, AdType::GetKey);
    EXPECT_EQ(layer->KeyCnt(), 0);
    EXPECT_EQ(layer->adCnt(), 0);
    EXPECT_TRUE(Active("bottom/adRoot"));
}

TEST_F(KeyChestTest, TheFirstOpeningEverUsesTheSpecialWeightsAndItsThirdChestIsTheBigReward) {
    // The first-opening column holds the big reward back for two draws, then gives it all the
    // weight: the third chest opened must be it, whatever the random numbers.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Needed on each pass, since opening the layer sets the flag to 1.
        GunGameData::IsFirstOpenKeyReward(0);
        GunKeyCollectLayer* layer = Open();
        ASSERT_NE(layer, nullptr);
        // Open seeds with 42, so the loop's own seed has to be set after it.
        RandomPool::Seed(seed);
        EXPECT_EQ(GunGameData::IsFirstOpenKeyReward(), 1);
        const int64_t diamonds = GunGameData::GetMyDiamond();
        OpenChest(0);
        OpenChest(1);
        EXPECT_FALSE(layer->rewardItems[0]->drawn()->isBigReward);
        EXPECT_FALSE(layer->rewardItems[1]->drawn()->isBigReward);
        // Read after two chests because those may pay diamonds themselves. Comparing with this
        // balance isolates the big reward's 300.
        const int64_t beforeBig = GunGameData::GetMyDiamond();
        // Tapped directly because OpenChest would step the full 1.1 s and close the pop-up.
        // Splitting the wait into 0.5 s and 0.6 s shows the moment when the reward is drawn but
        // not yet granted.
        ASSERT_TRUE(Tap(kLayer + "rewardItemRoot/chest2"));
        StepSeconds(0.5f);
        ASSERT_TRUE(layer->rewardItems[2]->drawn()->isBigReward);
        EXPECT_EQ(GunGameData::GetMyDiamond(), beforeBig) << "not granted before its announcement";
        EXPECT_EQ(engine::GameObject::Find("Canvas_High/GunRewardLayer"), nullptr);
        StepSeconds(0.6f);
        ASSERT_NE(engine::GameObject::Find("Canvas_High/GunRewardLayer"), nullptr);
        EXPECT_EQ(GunGameData::GetMyDiamond(), beforeBig + 300);
        CloseRewardLayer();
        EXPECT_EQ(GunGameData::GetMyDiamond(), beforeBig + 300) << "granted once";
        EXPECT_GE(beforeBig, diamonds);
        // Takes this layer away, so that the next pass opens one after the flag has been put back
        // to 0.
        layer->Leave();
        StepFrames(2);
    }
}

TEST_F(KeyChestTest, LaterOpeningsUseTheNormalWeights) {
    GunGameData::IsFirstOpenKeyReward(1);
    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    OpenChest(0);
    OpenChest(1);
    // The big reward row cannot come up in the first two draws in either column; at the third
    // draw the normal column gives it 1 against the special column's 100.
    ASSERT_FALSE(layer->rewardItems[0]->drawn()->isBigReward);
    ASSERT_FALSE(layer->rewardItems[1]->drawn()->isBigReward);
    // The two draws already made decide which weight applies, so this reads the third number of
    // the first row. A value of 100 would mean that the first-opening column was used.
    EXPECT_FLOAT_EQ(layer->rewardPool()->weightOf(0), 1.0f);
}

TEST_F(KeyChestTest, WhatAChestShowsIsWhatItGrants) {
    GunGameData::CurMaxGunLv(3);  // price 220
    // The numbers in a rate cell are the weights for successive draws. Row 2 alone has weight at
    // the first draw, row 3 at the second, row 4 at the third and row 5 at the fourth, so the
    // order is fixed whatever the seed. Both rate columns match, so the first-opening flag does
    // not matter.
    PutTable("keyReward",
             "id\trate\trate_0\ttype\tvalue\n"
             "1\t0,0,0,0,0\t0,0,0,0,0\t2\t300\n"
             "2\t1,0,0,0,0\t1,0,0,0,0\t3\t500\n"
             "3\t0,1,0,0,0\t0,1,0,0,0\t7\t0\n"
             "4\t0,0,1,0,0\t0,0,1,0,0\t8\t0\n"
             "5\t0,0,0,1,0\t0,0,0,1,0\t1\t1\n");
    // SetUp has already loaded the shipped tables, so the replacement text counts only after a
    // reload.
    GunKeyRewardTable::Instance()->Reload();
    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    auto shown = [&](int i) { return layer->rewardItems[i]->item->text_desc->text; };

    const int64_t gold = GunGameData::GetMyGold();
    OpenChest(0);
    EXPECT_EQ(layer->rewardItems[0]->drawn()->type, "3");
    // The value 500 is a percentage of the price: 220 * 500 / 100 = 1100, shown as 1.1k.
    EXPECT_EQ(GunGameData::GetMyGold() - gold, 1100);
    EXPECT_EQ(shown(0), "1.1k");
    EXPECT_EQ(layer->rewardItems[0]->item->icon->sprite->name, "js_icn_coin3");

    // Asked before the chest is opened, because the grant unlocks this item and a later call would
    // no longer return it. The charm and the song below are handled the same way.
    const GunFireData* fire = GunUnlockState::GetUnlockFireData();
    ASSERT_NE(fire, nullptr);
    OpenChest(1);
    EXPECT_EQ(layer->rewardItems[1]->item->icon->sprite->name, std::to_string(fire->id));
    EXPECT_EQ(GunGameData::GetGunFireState(fire->id), 1);

    const CharmData* charm = GunUnlockState::GetUnlockCharmData(0);
    ASSERT_NE(charm, nullptr);
    OpenChest(2);
    EXPECT_EQ(layer->rewardItems[2]->item->icon->sprite->name, std::to_string(charm->id));
    EXPECT_EQ(GunGameData::GetCharmState(charm->id), 1);

    const SongData* song = GunUnlockState::GetUnlockDataBySongId(1);
    ASSERT_NE(song, nullptr);
    // The first three chests have used up the keys, so a successful ad result is reported to pay
    // for the fourth.
    layer->OnAdRewarded(true, AdType::GetKey);
    OpenChest(3);
    ASSERT_TRUE(layer->rewardItems[3]->drawn().has_value());
    ASSERT_EQ(layer->rewardItems[3]->drawn()->type, "1");
    EXPECT_EQ(shown(3), song->name);
    EXPECT_EQ(GunGameData::GetLocalSongData(song->id).isUnlock, 1);
}

TEST_F(KeyChestTest, ExhaustedRewardsShowAndGrantDiamonds) {
    // One kind per draw again: a song, then type 7, then type 8. Row 1 has no weight, so the
    // diamonds paid below must come from the fallback and not from a diamond row.
    PutTable("keyReward",
             "id\trate\trate_0\ttype\tvalue\n"
             "1\t0,0,0,0\t0,0,0,0\t2\t300\n"
             "2\t1,0,0\t1,0,0\t1\t1\n"
             "3\t0,1,0\t0,1,0\t7\t0\n"
             "4\t0,0,1\t0,0,1\t8\t0\n");
    GunKeyRewardTable::Instance()->Reload();
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    // The second argument marks the song as unlocked. All three kinds have to be used up before
    // the layer opens for the fallback to apply.
    for (const SongData* s : songs) GunGameData::SetLocalSongData(s->id, LocalSongData(s->id, 1, 0, 0));
    for (const GunFireData& f : GunFireTable::Instance()->GetAllItem()) GunGameData::UnlockGunFire(f.id);
    for (const CharmData& c : GunCharmTable::Instance()->GetAllItem()) GunGameData::UnlockCharm(c.id);

    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int64_t before = GunGameData::GetMyDiamond();
        OpenChest(i);
        GunRewardItem* item = layer->rewardItems[i]->item;
        EXPECT_EQ(item->text_desc->text, "1000");
        EXPECT_EQ(item->icon->sprite->name, "icn_zs3");
        EXPECT_EQ(GunGameData::GetMyDiamond() - before, 1000);
    }
}

// The keys are spent on entry and the chests' draw is made, so leaving with keys unused (the
// close button or the back key) asks first: Cancel keeps the chests open, Leave goes. With no key
// left the screen goes at once.
TEST_F(KeyChestTest, LeavingWithKeysUnusedAsksFirst) {
    GunGameData::KeyCnt(3);
    GunKeyCollectLayer* layer = Open();
    ASSERT_NE(layer, nullptr);
    // This reference turns false once the layer is destroyed, so it can be tested after leaving,
    // when the raw pointer must not be used.
    engine::Ref<GunKeyCollectLayer> alive(layer);
    const std::string question = "Canvas_High/GunConfirmLayer";

    // The close button: asked, cancelled, nothing lost.
    ASSERT_TRUE(Tap(kLayer + "closeBtn"));
    StepSeconds(0.5f);  // the question's panel has come up
    ASSERT_TRUE(engine::GameObject::Find(question));
    // The question names the keys still unused: 3 here, and 2 further down after one chest has
    // been opened.
    EXPECT_EQ(GunConfirmLayer::s_instance->txt_question->text,
              engine::text::Format(GunLanguagesTable::Instance()->Name("confirm_leave_chests"), 3));
    ASSERT_TRUE(Tap(question + "/panel/btn_cancel"));
    StepFrames(2);
    EXPECT_FALSE(engine::GameObject::Find(question));
    ASSERT_TRUE(alive);
    EXPECT_EQ(layer->KeyCnt(), 3);

    // The back key asks too; the back key again answers the question, not the chests.
    OpenChest(0);
    EXPECT_TRUE(GunBackKey::Back());
    StepFrames(1);
    ASSERT_TRUE(GunConfirmLayer::s_instance);
    EXPECT_EQ(GunConfirmLayer::s_instance->txt_question->text,
              engine::text::Format(GunLanguagesTable::Instance()->Name("confirm_leave_chests"), 2));
    // With the question on top, back acts as Cancel: the question goes and the chest layer stays.
    EXPECT_TRUE(GunBackKey::Back());
    StepFrames(2);
    EXPECT_FALSE(GunConfirmLayer::s_instance);
    ASSERT_TRUE(alive);

    // Leave: gone, the keys with it.
    ASSERT_TRUE(Tap(kLayer + "closeBtn"));
    StepSeconds(0.5f);
    ASSERT_TRUE(Tap(question + "/panel/btn_ok"));
    StepFrames(2);
    EXPECT_FALSE(alive);
    EXPECT_EQ(GunGameData::KeyCnt(), 0);

    // No key left: no question.
    GunGameData::KeyCnt(3);
    layer = Open();
    ASSERT_NE(layer, nullptr);
    engine::Ref<GunKeyCollectLayer> second(layer);
    for (int i = 0; i < 3; ++i) OpenChest(i);
    ASSERT_EQ(layer->KeyCnt(), 0);
    ASSERT_TRUE(Tap(kLayer + "closeBtn"));
    StepFrames(2);
    EXPECT_FALSE(GunConfirmLayer::s_instance);
    EXPECT_FALSE(second);
}
