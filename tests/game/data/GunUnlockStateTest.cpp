// What the player owns of the song, muzzle-fire and charm tables, over small fixture tables.
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/SkinData.h"
#include "tests/support/Tables.h"

using testing_support::PutTable;

namespace {

// The guide row 1008 stands between songs 1 and 2 with a non-zero unlockType, so a forward search
// from 1 that failed to skip it would return it instead of 2.
constexpr const char* kSongs =
    "id\tname\tunlockType\tspeed\tbpm\n"
    "1\tOne\t0\t6\t100\n"
    "1008\tFile Guide\t2\t99\t60\n"
    "2\tTwo\t1\t7\t110\n"
    "3\tThree\t2\t7\t120\n"
    "4\tFour\t0\t8\t130\n"
    "5\tFive\t3\t8\t140\n";

class GunUnlockStateTest : public testing_support::EngineTest {};

TEST_F(GunUnlockStateTest, NextSongToUnlockSkipsTheGuideAndUnlockedSongs) {
    PutTable("songTable", kSongs);
    EXPECT_EQ(GunUnlockState::GetUnlockDataBySongId(1)->id, 2);  // 1 is free, 1008 is skipped
    GunGameData::SetLocalSongData(2, LocalSongData(2, 1, 0, 0));
    EXPECT_EQ(GunUnlockState::GetUnlockDataBySongId(1)->id, 3);
    // Song 3 is still locked here, yet the answer is 5: the search runs onward from the given
    // song, not from the top of the table.
    EXPECT_EQ(GunUnlockState::GetUnlockDataBySongId(4)->id, 5);  // 4 is free
    GunGameData::SetLocalSongData(5, LocalSongData(5, 1, 2, 0));
    GunGameData::SetLocalSongData(3, LocalSongData(3, 1, 1, 0));
    EXPECT_EQ(GunUnlockState::GetUnlockDataBySongId(1), nullptr);
}

TEST_F(GunUnlockStateTest, GunFireOwnsTheDefaultSkinWithoutAnyUnlock) {
    PutTable("gunfireTable", "id\tsizeBuff\n7001\t1\n7002\t1.1\n7003\t1.2\n");
    EXPECT_EQ(GunUnlockState::GetGunFireUnlockCnt(), 1);
    EXPECT_EQ(GunUnlockState::GetCurMaxGunFireData()->id, 7001);
    EXPECT_EQ(GunUnlockState::GetUnlockFireData()->id, 7002);
    // Unlocking out of order leaves a gap: the highest owned skin is now 7003, while the next one
    // offered is still 7002, the first that is locked.
    GunGameData::UnlockGunFire(7003);
    EXPECT_EQ(GunUnlockState::GetGunFireUnlockCnt(), 2);
    EXPECT_EQ(GunUnlockState::GetCurMaxGunFireData()->id, 7003);
    EXPECT_EQ(GunUnlockState::GetUnlockFireData()->id, 7002);
    // The list holds locked rows too, in table order, so index 1 is the unowned 7002.
    std::vector<SkinData> skins;
    GunUnlockState::GetGunFireSkinIdLst(skins);
    ASSERT_EQ(skins.size(), 3u);
    EXPECT_EQ(skins[2].skinId, "7003");
    EXPECT_TRUE(skins[0].IsUnlock);
    EXPECT_FALSE(skins[1].IsUnlock);
    GunGameData::UnlockGunFire(7002);
    EXPECT_EQ(GunUnlockState::GetUnlockFireData(), nullptr);
}

TEST_F(GunUnlockStateTest, CharmBonusesAndTheLockedCharmsOfferedInTurn) {
    // The bonuses do not rise with the id (12 gives 1.3, 13 gives 1.2), which tells the largest
    // owned bonus from that of the last charm unlocked.
    PutTable(
        "charmTable",
        "id\tcolor\tcoinBuff\tdes\n11\t1\t1.1\td11\n12\t2\t1.3\td12\n13\t3\t1.2\td13\n14\t4\t1.5\td14\n");
    auto* table = GunCharmTable::Instance();
    // With no charm owned the maximum is 0, whereas looking up an unknown id gives the neutral
    // factor 1.
    EXPECT_FLOAT_EQ(GunUnlockState::GetCurMaxCoinBuff(), 0.0f);
    EXPECT_FLOAT_EQ(table->GetCurCharmCoinBuff(99), 1.0f);
    EXPECT_FLOAT_EQ(table->GetCurCharmCoinBuff(12), 1.3f);
    GunGameData::UnlockCharm(12);
    // The argument counts through the locked charms only. With 12 owned these are 11, 13 and 14,
    // so 0 gives 11, 1 gives 13 and 3 is past the end.
    EXPECT_EQ(GunUnlockState::GetUnlockCharmData(0)->id, 11);
    EXPECT_EQ(GunUnlockState::GetUnlockCharmData(1)->id, 13);
    EXPECT_EQ(GunUnlockState::GetUnlockCharmData(3), nullptr);
    GunGameData::UnlockCharm(13);
    EXPECT_EQ(GunUnlockState::GetCharmUnlockCnt(), 2);
    EXPECT_FLOAT_EQ(GunUnlockState::GetCurMaxCoinBuff(), 1.3f);
    std::vector<SkinData> skins;
    GunUnlockState::GetCharmSkinIdLst(skins);
    EXPECT_EQ(skins[1].color, 2);
    EXPECT_TRUE(skins[1].IsUnlock);
    EXPECT_FALSE(skins[3].IsUnlock);
}

}  // namespace
