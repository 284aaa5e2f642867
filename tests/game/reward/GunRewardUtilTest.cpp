/*
 * Checks how rewards given as type and value codes are announced and granted. ShowRewardLayer
 * takes underscore-separated codes and picks either the plain layer, which shows a widget for each
 * reward, or the special layer, which compares before and after. Its last argument, when true,
 * shows the reward without granting it. GetReward is tested apart, with no layer on screen.
 * Widgets and Rows read back what is displayed, while GunGameData supplies the balances and unlock
 * states. Balances and next unlockable items are read before a grant, because the grant changes
 * them.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/reward/GunRewardItem.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/GunRewardUtil.h"
#include "game/reward/GunSpecialRewardDesItem.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {

// Loads the main scene because both reward layers are looked up under its high canvas. The gun
// level is fixed because coin rewards are a percentage of a price that depends on it.
class RewardUtilTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        ASSERT_TRUE(LoadMainScene());
        GunGameData::CurMaxGunLv(3);  // price 220
    }
    // Returns the widgets in child order, which matches the order of the reward codes. The list is
    // empty when the plain layer is not open, so tests assert the size before indexing.
    static std::vector<GunRewardItem*> Widgets() {
        std::vector<GunRewardItem*> items;
        engine::GameObject* root = engine::GameObject::Find("Canvas_High/GunRewardLayer/root/rewardRoot");
        if (!root) return items;
        for (int i = 0; i < root->transform()->childCount(); ++i)
            items.push_back(root->transform()->GetChild(i)->gameObject()->GetComponent<GunRewardItem>());
        return items;
    }
    // Copies the texts out of the row objects, so the result stays usable after the layer closes.
    // It is empty when the special layer is not open.
    static std::vector<typeSpecialRewardDesInfo> Rows() {
        std::vector<typeSpecialRewardDesInfo> rows;
        engine::GameObject* root =
            engine::GameObject::Find("Canvas_High/GunSpecialRewardLayer/root/desItemRoot");
        if (!root) return rows;
        for (int i = 0; i < root->transform()->childCount(); ++i) {
            auto* d = root->transform()->GetChild(i)->gameObject()->GetComponent<GunSpecialRewardDesItem>();
            rows.push_back({d->txt_title->text, d->txt_now->text, d->txt_next->text});
        }
        return rows;
    }
};

}  // namespace

TEST_F(RewardUtilTest, ThreeRewardsInOneTextOpenThePlainLayerAtFourFifthsAndGrantAll) {
    // Looked up before the grant with the same value, 5, that the song reward carries. Afterwards
    // this song is unlocked and the lookup could not serve as the expectation.
    const SongData* song = GunUnlockState::GetUnlockDataBySongId(5);
    ASSERT_NE(song, nullptr);
    const int64_t diamonds = GunGameData::GetMyDiamond(), gold = GunGameData::GetMyGold();
    // Types and values pair up by position: 2 with 100, 3 with 50 and 1 with 5. That means 100
    // diamonds, 50 percent of the price 220 = 110 gold, and a song.
    GunRewardUtil::ShowRewardLayer("2_3_1", "100_50_5", false);
    StepFrames(1);
    std::vector<GunRewardItem*> items = Widgets();
    ASSERT_EQ(items.size(), 3u);
    // Three widgets are scaled to 0.8, whereas a single one keeps 1.0, as the next test shows.
    for (GunRewardItem* item : items) EXPECT_FLOAT_EQ(item->transform()->localScale().x, 0.8f);
    EXPECT_EQ(GunGameData::GetMyDiamond() - diamonds, 100);
    EXPECT_EQ(GunGameData::GetMyGold() - gold, 110);
    EXPECT_EQ(GunGameData::GetLocalSongData(song->id).isUnlock, 1);
    EXPECT_EQ(items[2]->text_desc->text, song->name);
}

TEST_F(RewardUtilTest, OnlyShownRewardsChangeNothingAndOneRewardKeepsFullSize) {
    const int64_t diamonds = GunGameData::GetMyDiamond();
    GunRewardUtil::ShowRewardLayer("2", "300", true);
    StepFrames(1);
    std::vector<GunRewardItem*> items = Widgets();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0]->transform()->localScale().x, 1.0f);
    EXPECT_EQ(items[0]->icon->sprite->name, "icn_zs2");
    EXPECT_EQ(GunGameData::GetMyDiamond(), diamonds);
}

TEST_F(RewardUtilTest, ThePlainLayerClosesOnlyAfterItsButtonAppearsAndTellsTheScreens) {
    GunRewardUtil::ShowRewardLayer("2", "20", false);
    StepFrames(1);
    int closes = 0;
    auto sub = engine::Messages::Subscribe("RewardLayerClose", [&](const engine::Message&) { ++closes; });
    // The tap must fail here: the layer has been up for one frame and its button appears only
    // after about two seconds.
    EXPECT_FALSE(Tap("Canvas_High/GunRewardLayer/root/btn_close"));
    StepSeconds(2.1f);
    ASSERT_TRUE(Tap("Canvas_High/GunRewardLayer/root/btn_close"));
    StepFrames(2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/GunRewardLayer"), nullptr);
}

TEST_F(RewardUtilTest, AGunLevelIsAnnouncedWithBeforeAndAfterRowsAndNothingGranted) {
    const int64_t diamonds = GunGameData::GetMyDiamond(), gold = GunGameData::GetMyGold();
    // Gun level 3 is compared with level 2: the bonus goes from 110% to 120% and the last row from
    // 102.0% to 104.0%. The grant flag is on, yet this type pays neither diamonds nor gold.
    GunRewardUtil::ShowRewardLayer("6", "3", false);
    StepFrames(1);
    ASSERT_TRUE(GunSpecialRewardLayer::s_instance);
    const typeSpecialRewardInfo& info = GunSpecialRewardLayer::s_instance->specialRewardInfo();
    EXPECT_EQ(info.type, 6);
    EXPECT_EQ(info.skinId, "6008_handgun3");
    EXPECT_EQ(GunGameData::SkinId(), "6008_handgun3");
    std::vector<typeSpecialRewardDesInfo> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Now, "2");
    EXPECT_EQ(rows[0].Next, "3");
    EXPECT_EQ(rows[1].Now, "110%");
    EXPECT_EQ(rows[1].Next, "120%");
    EXPECT_EQ(rows[2].Now, "102.0%");
    EXPECT_EQ(rows[2].Next, "104.0%");
    EXPECT_EQ(GunGameData::GetMyDiamond(), diamonds);
    EXPECT_EQ(GunGameData::GetMyGold(), gold);
}

// The pop-up's rows (level, coin bonus, crosshair size) stand one under the other inside their
// box, whatever kind of reward it announces.
TEST_F(RewardUtilTest, TheAnnouncementsRowsStandOneUnderTheOther) {
    for (const char* type : {"6", "8"}) {
        SCOPED_TRACE(type);
        GunRewardUtil::ShowRewardLayer(type, "3", true);
        StepFrames(2);
        ASSERT_TRUE(GunSpecialRewardLayer::s_instance);
        engine::Transform* root =
            GunSpecialRewardLayer::s_instance->FindChild<engine::Transform>("root/desItemRoot");
        const auto box = static_cast<engine::RectTransform*>(root)->GetWorldCorners();
        ASSERT_EQ(root->childCount(), 3);
        // Corner 1 gives the top edge and corner 0 the bottom edge. The limit starts at the top of
        // the box, and each row's bottom then becomes the limit for the next. The 0.01 absorbs
        // rounding where edges touch.
        float above = box[1].y + 0.01f;
        for (int i = 0; i < root->childCount(); ++i) {
            const auto row = static_cast<engine::RectTransform*>(root->GetChild(i))->GetWorldCorners();
            EXPECT_LE(row[1].y, above) << "row " << i << " overlaps the one above";
            EXPECT_GE(row[0].y, box[0].y - 0.01f) << "row " << i << " hangs out of the box";
            above = row[0].y + 0.01f;
        }
        // Closed by a direct call, which needs no wait for the button, so that the second type
        // opens its own layer.
        GunSpecialRewardLayer::s_instance->OnClickClose();
        StepFrames(1);
    }
}

TEST_F(RewardUtilTest, ACharmIsGrantedWhenAnnouncedAndComparedWithTheEquippedCharm) {
    // With 8001 unlocked and worn, 8002 is the one charm left, so the reward must pick it. The
    // rows turn the coinBuff factors into percentages: 1.2 becomes 120% and 1.35 becomes 135%.
    PutTable("charmTable",
             "id\tcolor\tcoinBuff\tdes\n8001\t1\t1.2\tcharm_des_1\n8002\t2\t1.35\tcharm_des_2\n");
    // Replaces the charms that SetUp loaded; without it the new text would have no effect on the
    // lookup.
    GunCharmTable::Instance()->Reload();
    GunGameData::UnlockCharm(8001);
    GunGameData::CharmSkinId("8001");
    GunRewardUtil::ShowRewardLayer("8", "0", false);
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetCharmState(8002), 1);
    std::vector<typeSpecialRewardDesInfo> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Now, "120%");
    EXPECT_EQ(rows[1].Next, "135%");
    // The text carries its colour markup, so the whole tagged string is compared and not just the
    // number.
    EXPECT_EQ(rows[0].Next, "<color=\"#FFFFFF\">1</color>");

    // Unlike the close button, the equip button can be tapped one frame after opening. It wears
    // the new charm and closes the layer as well.
    ASSERT_TRUE(Tap("Canvas_High/GunSpecialRewardLayer/root/btn_equip"));
    StepFrames(2);
    EXPECT_EQ(GunGameData::CharmSkinId(), "8002");
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/GunSpecialRewardLayer"), nullptr);
}

TEST_F(RewardUtilTest, WithNoCharmEquippedTheCurrentBonusIsAFullHundred) {
    GunRewardUtil::ShowRewardLayer("8", "0", true);
    StepFrames(1);
    std::vector<typeSpecialRewardDesInfo> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // No charm is equipped, so the comparison starts from a factor of 1, shown as 100%.
    EXPECT_EQ(rows[1].Now, "100%");
    const CharmData* first = GunUnlockState::GetUnlockCharmData(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GunGameData::GetCharmState(first->id), 0) << "only shown";
}

TEST_F(RewardUtilTest, AnExhaustedSkinFallsBackToThePlainLayerWhichPaysDiamonds) {
    struct Case {
        const char* type;
        // Run inside the loop, just before its own case, so the second kind is still available
        // while the first is tested.
        std::function<void()> exhaust;
    };
    const Case cases[] = {
        {"7",
         [] {
             for (const GunFireData& f : GunFireTable::Instance()->GetAllItem())
                 GunGameData::UnlockGunFire(f.id);
         }},
        {"8",
         [] {
             for (const CharmData& c : GunCharmTable::Instance()->GetAllItem())
                 GunGameData::UnlockCharm(c.id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        c.exhaust();
        // Read after everything has been unlocked, so the difference covers the reward alone.
        const int64_t diamonds = GunGameData::GetMyDiamond();
        GunRewardUtil::ShowRewardLayer(c.type, "0", false);
        StepFrames(1);
        // The special layer has no new item to present, so the plain layer must open instead, with
        // one widget that shows and pays 1000 diamonds.
        EXPECT_EQ(engine::GameObject::Find("Canvas_High/GunSpecialRewardLayer"), nullptr);
        std::vector<GunRewardItem*> items = Widgets();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->text_desc->text, "1000");
        EXPECT_EQ(GunGameData::GetMyDiamond() - diamonds, 1000);
        // A direct call skips the two-second wait for the button. The layer has to be gone before
        // the next case, whose Widgets call should see its own single reward.
        GunRewardLayer::s_instance->OnClickClose();
        StepFrames(2);
    }
}

TEST_F(RewardUtilTest, SpecialLayerGivesTouchesBackAfterASecond) {
    // Touches are switched off first, so the tap at the end can succeed only if the layer has
    // switched them on again.
    GunLayerManager::SetOperationsState(false);
    GunRewardUtil::ShowRewardLayer("7", "0", true);
    StepFrames(1);
    ASSERT_TRUE(GunSpecialRewardLayer::s_instance);
    engine::GameObject* close = GunSpecialRewardLayer::s_instance->btn_close->gameObject();
    EXPECT_FALSE(close->activeSelf());
    StepSeconds(1.1f);
    EXPECT_TRUE(close->activeSelf()) << "shown when the entrance ends";
    EXPECT_TRUE(Tap("Canvas_High/GunSpecialRewardLayer/root/btn_close"));
}

// Loads the tables but no scene, because GetReward is called here without opening a layer.
class GetRewardTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        GunGameData::CurMaxGunLv(3);  // price 220
    }
};

TEST_F(GetRewardTest, EachCodeGrantsTheKindTheRewardWidgetShows) {
    struct Case {
        int type, value;
        int64_t gold, diamonds;
        bool unlocksSong, unlocksFire, unlocksCharm;
    };
    // Type 1 unlocks a song, 2 pays its value in diamonds, and 3 pays a percentage of the price,
    // 220 * 50 / 100 = 110. Types 7 and 8 unlock one item each. The remaining types must leave
    // everything checked here untouched.
    const Case cases[] = {
        {1, 1, 0, 0, true, false, false},     {2, 75, 0, 75, false, false, false},
        {3, 50, 110, 0, false, false, false}, {7, 0, 0, 0, false, true, false},
        {8, 0, 0, 0, false, false, true},     {4, 5, 0, 0, false, false, false},
        {5, 5, 0, 0, false, false, false},    {6, 5, 0, 0, false, false, false},
        {0, 5, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Looked up afresh on each pass, as earlier cases unlock items, and before the grant, so
        // that the exact item expected to change is known.
        const SongData* song = GunUnlockState::GetUnlockDataBySongId(c.value);
        const GunFireData* fire = GunUnlockState::GetUnlockFireData();
        const CharmData* charm = GunUnlockState::GetUnlockCharmData(0);
        ASSERT_TRUE(fire && charm);
        const int64_t gold = GunGameData::GetMyGold(), diamonds = GunGameData::GetMyDiamond();
        GunRewardUtil::GetReward(c.type, c.value, 22);
        EXPECT_EQ(GunGameData::GetMyGold() - gold, c.gold);
        EXPECT_EQ(GunGameData::GetMyDiamond() - diamonds, c.diamonds);
        // The value is not a song number for the other types, so the lookup may find nothing; the
        // null check makes that count as no song unlocked.
        EXPECT_EQ(song && GunGameData::GetLocalSongData(song->id).isUnlock == 1, c.unlocksSong);
        EXPECT_EQ(GunGameData::GetGunFireState(fire->id) == 1, c.unlocksFire);
        EXPECT_EQ(GunGameData::GetCharmState(charm->id) == 1, c.unlocksCharm);
    }
}

TEST_F(GetRewardTest, ASongRewardWithEverySongUnlockedPaysTheChestsThousandAndElsewhereTwoHundred) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    for (const SongData* s : songs) GunGameData::SetLocalSongData(s->id, LocalSongData(s->id, 1, 0, 0));
    // The layer code decides the compensation: 22 pays 1000 diamonds and 15 pays 200. The songs
    // stay unlocked across both passes, so both take the fallback.
    for (auto [layer, paid] : {std::pair{22, 1000}, std::pair{15, 200}}) {
        const int64_t before = GunGameData::GetMyDiamond();
        GunRewardUtil::GetReward(1, 1, layer);
        EXPECT_EQ(GunGameData::GetMyDiamond() - before, paid) << layer;
    }
}

TEST_F(RewardUtilTest, EquippingANewSkinWearsItAndAGunLevelOffersNoEquip) {
    struct Case {
        const char* type;
        const char* values;
        const char* iconSuffix;  // the big charm picture carries "_ui"
        std::function<std::string()> worn;
    };
    const Case cases[] = {
        {"7", "0", "", [] { return GunGameData::GunFireSkinId(); }},
        {"8", "0", "_ui", [] { return GunGameData::CharmSkinId(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GunRewardUtil::ShowRewardLayer(c.type, c.values, false);
        StepFrames(1);
        ASSERT_TRUE(GunSpecialRewardLayer::s_instance);
        GunSpecialRewardLayer* layer = GunSpecialRewardLayer::s_instance.get();
        // Copied before equipping, because that closes the layer and the raw pointer must not be
        // used afterwards.
        const std::string skin = layer->specialRewardInfo().skinId;
        // These skins are shown as a flat picture, so the render texture stays hidden. For the gun
        // level at the end it is the other way round, and there is no equip button.
        EXPECT_FALSE(layer->renderTextureRoot->activeSelf());
        ASSERT_NE(layer->icon->sprite, nullptr);
        EXPECT_EQ(layer->icon->sprite->name, skin + c.iconSuffix);
        layer->OnEquipBtnClick();
        StepFrames(2);
        EXPECT_EQ(c.worn(), skin);
    }
    GunRewardUtil::ShowRewardLayer("6", "4", false);
    StepFrames(1);
    ASSERT_TRUE(GunSpecialRewardLayer::s_instance);
    EXPECT_TRUE(GunSpecialRewardLayer::s_instance->renderTextureRoot->activeSelf());
    EXPECT_FALSE(GunSpecialRewardLayer::s_instance->btn_equip->gameObject()->activeSelf());
}
