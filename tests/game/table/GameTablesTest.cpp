// The lookups of the game tables over small fixture files, combined with the player's unlocks.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/store/SettingsStore.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/table/AccualLoginDataManager.h"
#include "game/table/GunBlankTable.h"
#include "game/table/GunChapterTable.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunDailyLoginDataManager.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunKeyRewardTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/GunTable.h"
#include "tests/support/Tables.h"

using testing_support::PutTable;

namespace {

// Checks the game tables by putting small tab-separated texts in place of the real files and
// asking each table's Instance() for its rows. A table is read once per start, so PutTable has to
// come before the first lookup. The tests of the gun board also go through GunGameData, which
// stores the level in each slot and the best level so far. In the rows below, song 1008
// deliberately disagrees with the built-in guide song, and its place between 1 and 2 shows that
// file order is kept.
constexpr const char* kSongs =
    "id\tname\tunlockType\tspeed\tbpm\n"
    "1\tOne\t0\t6\t100\n"
    "1008\tFile Guide\t2\t99\t60\n"
    "2\tTwo\t1\t7\t110\n"
    "3\tThree\t2\t7\t120\n"
    "4\tFour\t0\t8\t130\n"
    "5\tFive\t3\t8\t140\n";

class GameTablesTest : public testing_support::EngineTest {};

std::vector<int> Ids(const std::vector<const SongData*>& songs) {
    std::vector<int> ids;
    for (const SongData* s : songs) ids.push_back(s->id);
    return ids;
}

TEST_F(GameTablesTest, TheGuideSongIsBuiltInWhateverTheFileSays) {
    PutTable("songTable", kSongs);
    const SongData* guide = GunSongTable::Instance()->GetDataBySongId(GunSongTable::GuideSongId);
    // The file gives 1008 unlock type 2, speed 99 and bpm 60; the values expected here come from
    // the built-in song instead.
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->unlockType, 0);
    EXPECT_FLOAT_EQ(guide->speed, 6.0f);
    EXPECT_EQ(guide->bpm, 192);
    EXPECT_EQ(guide->configNote, "1008");
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    EXPECT_EQ(Ids(songs), (std::vector<int>{1, 1008, 2, 3, 4, 5}));
    // The list and the lookup hand out the same object, so the file's own row is not left as a
    // second guide song.
    EXPECT_EQ(songs[1], guide);
    EXPECT_EQ(GunSongTable::Instance()->GetDataBySongId(77), nullptr);
}

// A table is read once per start of the game; a new start (the static state reset) reads the
// one it finds then.
TEST_F(GameTablesTest, ANewStartOfTheGameReadsTheTablesAgain) {
    const std::string two = "id\tname\n1\tOne\n2\tTwo\n", three = two + "3\tThree\n";
    PutTable("songTable", two);
    EXPECT_EQ(GunSongTable::Instance()->GetSongCount(), 2);
    PutTable("songTable", three);
    EXPECT_EQ(GunSongTable::Instance()->GetSongCount(), 2) << "read again within one start";
    engine::ResetStaticState();
    // Put in place again after the reset, so that the new start finds it at its first lookup.
    PutTable("songTable", three);
    EXPECT_EQ(GunSongTable::Instance()->GetSongCount(), 3);
}

TEST_F(GameTablesTest, WithoutAFileRowTheGuideSongIsNotListedButStillFound) {
    PutTable("songTable", "id\tname\n1\tOne\n2\tTwo\n");
    // The three null entries show that GetSongDatas empties the vector before filling it; if any
    // stayed, Ids would read through a null pointer.
    std::vector<const SongData*> songs{nullptr, nullptr, nullptr};
    GunSongTable::Instance()->GetSongDatas(songs);
    EXPECT_EQ(Ids(songs), (std::vector<int>{1, 2}));
    EXPECT_NE(GunSongTable::Instance()->GetDataBySongId(1008), nullptr);
    EXPECT_EQ(GunSongTable::Instance()->GetSongCount(), 2);
}

TEST_F(GameTablesTest, SongsOrderByIdAndAfterAMissingOne) {
    SongData a, b;
    a.id = 3;
    b.id = 9;
    EXPECT_LT(a.CompareTo(&b), 0);
    EXPECT_GT(b.CompareTo(&a), 0);
    EXPECT_EQ(a.CompareTo(&a), 0);
    // Comparing with null gives a positive result, so a missing song sorts first.
    EXPECT_GT(a.CompareTo(nullptr), 0);
}

TEST_F(GameTablesTest, GunSkinsUnlockUpToTheGivenLevelAndAppend) {
    PutTable("gunTable", "lv\tskinId\tcolor\tcost\n1\ta1\t1\t100\n2\ta2\t1\t250\n3\tb1\t2\t600\n");
    // GetSkinIdLst appends, so this entry stays at index 0 and the table's rows start at index 1.
    std::vector<SkinData> skins(1);
    // Level 2 unlocks the rows of levels 1 and 2; the row of level 3 is still listed, but locked.
    GunTable::Instance()->GetSkinIdLst(2, skins);
    ASSERT_EQ(skins.size(), 4u);
    EXPECT_EQ(skins[1].skinId, "a1");
    EXPECT_TRUE(skins[2].IsUnlock && skins[2].IsTemporaryUnlock);
    EXPECT_FALSE(skins[3].IsUnlock);
    EXPECT_EQ(skins[3].color, 2);
    EXPECT_EQ(skins[3].lv, 3);
    EXPECT_EQ(GunTable::Instance()->GetGunData(2)->cost, "250");
}

TEST_F(GameTablesTest, UnlockLevelOfASlot) {
    // "lv_6" gives level 6, while a type without that prefix gives 0.
    PutTable("blankTable", "index\ttype\tdefaultLv\n0\tlv_6\t0\n1\t1\t0\n");
    EXPECT_EQ(GunBlankTable::Instance()->GetUnlockLv(0), 6);
    EXPECT_EQ(GunBlankTable::Instance()->GetUnlockLv(1), 0);
}

TEST_F(GameTablesTest, BestGunComesFromTheBoardTheFirstTime) {
    PutTable("gunTable", "lv\tskinId\n1\ta\n2\tb\n3\tc\n");
    // Slot 4 holds level 3 and slot 5 level 2, and no best level has been set. The first request
    // therefore takes the highest from the board, 3, and stores it in the profile.
    GunGameData::SetCompositionData(4, 3);
    GunGameData::SetCompositionData(5, 2);
    ASSERT_NE(GunCompositionUtil::GetCurMaxGunData(), nullptr);
    EXPECT_EQ(GunCompositionUtil::GetCurMaxGunData()->lv, 3);
    EXPECT_EQ(GunGameData::CurMaxGunLv(), 3);
}

TEST_F(GameTablesTest, ChaptersGroupTheirMilestonesInFileOrder) {
    PutTable("chapter", "index\tchapter\tstar\treward\n1\t1\t3\t2_20\n2\t2\t4\t3_500\n3\t1\t6\t2_30\n");
    const auto& first = GunChapterTable::Instance()->GetChapterData(1);
    // The file's first and third rows belong to chapter 1; the row of chapter 2 between them does
    // not split the group.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->star, 3);
    EXPECT_EQ(first[1]->reward, "2_30");
    // An unknown chapter throws instead of returning an empty list, so callers must ask for
    // chapters that exist.
    EXPECT_THROW(GunChapterTable::Instance()->GetChapterData(5), engine::ContentError);
}

TEST_F(GameTablesTest, KeyRewardsWithTheirWeightsPerDraw) {
    // The normal draw takes its weights from rate and the special one from rate_0, split at
    // commas. The first row's empty rate_0 therefore gives no weights, while its rate "1,2.5"
    // gives 1 and 2.5.
    PutTable("keyReward",
             "id\trate\trate_0\ttype\tvalue\n2\t1,2.5\t\t3\t200\n1\t0,4\t9\t2\t300\n1\t7\t7\t9\t9\n");
    auto* table = GunKeyRewardTable::Instance();
    const auto big = table->GetBigRewardInfo();
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->value, "300");  // the first row with id 1
    EXPECT_TRUE(big->isBigReward);
    const auto normal = table->GetRewardInfos(false);
    // The normal draw lists all three rows, the repeated id 1 included, in file order.
    ASSERT_EQ(normal.size(), 3u);
    EXPECT_FALSE(normal[0].info.isBigReward);
    EXPECT_EQ(*normal[0].weights, (std::vector<float>{1.0f, 2.5f}));
    const auto special = table->GetRewardInfos(true);
    EXPECT_FALSE(special[0].weights.has_value());
    EXPECT_EQ(*special[1].weights, (std::vector<float>{9.0f}));
}

TEST_F(GameTablesTest, ListCellsByPosition) {
    PutTable("DailyLoginRewardTable", "id\ttype\tvalue\n1\t2|3\t50|500\n2\t8\t0\n");
    PutTable("AccualLoginRewardTable", "day\tvalue\n0\t2_20|x\n1\t2_30\n");
    const auto* day1 = GunDailyLoginDataManager::Instance()->GetRewardData(1);
    // Positions count from 0: in "2|3" position 1 is "3", and position 5 is past the end and gives
    // an empty text.
    EXPECT_EQ(day1->GetType(1), "3");
    EXPECT_EQ(day1->GetType(5), "");
    EXPECT_EQ(day1->GetValue(), "500");
    // Without an argument GetValue takes the second part here. This cell is just "0", so there is
    // none and the result is empty.
    EXPECT_EQ(GunDailyLoginDataManager::Instance()->GetRewardData(2)->GetValue(), "");
    // Own dictionaries keep key 0, unlike the base key map.
    ASSERT_NE(AccualLoginDataManager::Instance()->GetRewardData(0), nullptr);
    // This table's GetValue takes the first part of "2_20|x", unlike the daily table's.
    EXPECT_EQ(AccualLoginDataManager::Instance()->GetRewardData(0)->GetValue(), "2_20");
    EXPECT_FALSE(AccualLoginDataManager::Instance()->ContainsItem(0));
    KeyRewardData row;
    row.id = 1;
    row.rate = "1|2";
    row.value = "a|b";
    // GetWeight splits at "|", not at the commas that separate the weights of a draw.
    EXPECT_EQ(row.GetWeight(1), "2");
    EXPECT_EQ(row.GetValue(), "b");
}

}  // namespace

namespace {

// A screen that reads the song table when it starts, as the song list does.
class SongReader : public engine::Component {
public:
    // Stays at -1 if Start does not get as far as the assignment, which is how the test below sees
    // that the read failed.
    int songs = -1;

protected:
    void Start() override { songs = GunSongTable::Instance()->GetSongCount(); }
};

TEST_F(GameTablesTest, ABrokenTableReachesItsFirstUserAsACaughtContentError) {
    // "fast" is not a number. The log counts rows and columns from 1 with the header as row 1, so
    // the cell is row 2, column 2.
    PutTable("songTable", "id\tspeed\n1\tfast\n2\t6\n");
    auto* reader = engine::GameObject::Create("reader")->AddComponent<SongReader>();
    // Start runs during these frames. The exception it lets out is caught and logged by the
    // engine, so the test goes on.
    testing_support::StepFrames(2);
    EXPECT_EQ(reader->songs, -1);
    EXPECT_TRUE(log_.Contains("ParseError: Row=2 Column=2 Name=speed Want=Single Get=fast"));
    EXPECT_TRUE(log_.Contains("表格文件行数错误：songTable"));
    EXPECT_TRUE(log_.Contains("Exception in"));
}

TEST_F(GameTablesTest, LeavingLevelOneIsSilentLaterRisesAreReported) {
    PutTable("gunTable", "lv\tskinId\n1\ta\n2\tb\n3\tc\n4\td\n");
    GunGameData::CurMaxGunLv(1);
    GunCompositionUtil::SetGun(0, GunTable::Instance()->GetGunData(2));
    EXPECT_EQ(GunCompositionUtil::GetCurMaxGunData()->lv, 2);  // the first computation
    // A second gun of level 2 only equals the best level, so the refresh below reports no rise.
    GunCompositionUtil::SetGun(1, GunTable::Instance()->GetGunData(2));
    EXPECT_FALSE(GunCompositionUtil::RefreshCurGunData());
    // Level 4 is above the best of 2, so this refresh reports a rise and the best gun changes with
    // it.
    GunCompositionUtil::SetGun(1, GunTable::Instance()->GetGunData(4));
    EXPECT_TRUE(GunCompositionUtil::RefreshCurGunData());
    EXPECT_EQ(GunCompositionUtil::GetCurMaxGunData()->lv, 4);
    EXPECT_EQ(GunGameData::GetCompositionData(1), 4);
    // A null gun empties the slot: the profile stores -1 for it, and its entry leaves the map
    // instead of staying there as null.
    GunCompositionUtil::SetGun(1, nullptr);
    EXPECT_EQ(GunGameData::GetCompositionData(1), -1);
    EXPECT_EQ(GunCompositionUtil::gunDatas().count(1), 0u);
}

}  // namespace
