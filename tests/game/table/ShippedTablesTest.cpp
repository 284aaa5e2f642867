// The tables the game ships: each one parses, and their rows keep the rules the screens, the
// song synthesiser and the pack tool rely on.
#include <map>
#include <set>

#include "engine/text/Culture.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/table/AccualLoginDataManager.h"
#include "game/table/GuideTable.h"
#include "game/table/GunBlankTable.h"
#include "game/table/GunChapterTable.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunDailyLoginDataManager.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunKeyRewardTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/GunTable.h"
#include "game/table/TableUtil.h"
#include "tests/support/Tables.h"

namespace {

// Fills the table singletons from the shipped files before each test, after the base fixture has
// set up the engine. A fatal failure in SetUp keeps the test body from running, so the tests below
// can count on loaded tables.
class ShippedTablesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GE(testing_support::LoadShippedTables(), 10);
    }
};

// Two checks work together: a row count above 2 catches a table that loaded empty or nearly so,
// and the log check catches an error that was reported while the load carried on.
TEST_F(ShippedTablesTest, EveryTableParsesWithoutAnError) {
    EXPECT_GT(GunSongTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunFireTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunCharmTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunBlankTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunChapterTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunKeyRewardTable::Instance()->GetAllCount(), 2);
    EXPECT_GT(GunDailyLoginDataManager::Instance()->GetAllCount(), 2);
    EXPECT_GT(AccualLoginDataManager::Instance()->GetAllCount(), 2);
    EXPECT_GT(GuideTable::Instance()->GetAllCount(), 2);
    EXPECT_FALSE(log_.Contains("[ERROR]"));
}

// The values a song row must match; start and end are compared with mp3_start and mp3_end.
struct SongContract {
    int id, difficluty, bpm;
    float start, end;
};

TEST_F(ShippedTablesTest, SongsKeepTheContractWithTheSynthesiser) {
    // Columns are id, difficluty, bpm, start and end. Each window is 15 long, for example 20 to 35
    // for song 1 and 30 to 45 for song 12.
    const SongContract contract[] = {{1008, 1, 192, 0, 15}, {1, 1, 100, 20, 35},  {2, 1, 110, 20, 35},
                                     {3, 2, 120, 25, 40},   {4, 2, 124, 25, 40},  {5, 2, 128, 30, 45},
                                     {6, 3, 132, 30, 45},   {7, 2, 136, 30, 45},  {8, 3, 140, 30, 45},
                                     {9, 3, 145, 30, 45},   {10, 4, 150, 30, 45}, {11, 3, 160, 30, 45},
                                     {12, 4, 170, 30, 45}};
    std::vector<const SongData*> listed;
    GunSongTable::Instance()->GetSongDatas(listed);
    // The sizes must agree, so a song added to the table needs a row in the contract too; the loop
    // alone would not notice an extra song.
    EXPECT_EQ(listed.size(), std::size(contract));
    std::set<int> unlockTypes, difficulties;
    for (const SongContract& c : contract) {
        SCOPED_TRACE(c.id);
        const SongData* s = GunSongTable::Instance()->GetDataBySongId(c.id);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->difficluty, c.difficluty);
        EXPECT_EQ(s->bpm, c.bpm);
        EXPECT_FLOAT_EQ(s->mp3_start, c.start);
        EXPECT_FLOAT_EQ(s->mp3_end, c.end);
        // configNote is the song's own id as decimal text, so song 7 must hold "7".
        EXPECT_EQ(s->configNote, std::to_string(c.id));
        EXPECT_FALSE(s->name.empty());
        EXPECT_FALSE(s->singer.empty());
        EXPECT_GT(s->speed, 0);
        EXPECT_GT(s->hp, 0);
        EXPECT_GT(s->diamond, 0);
        // Compares two truth values, so it works both ways: types 2 and 3 need a positive
        // unlockNum, and any other type must not have one. A type 1 row with unlockNum 5 fails as
        // true against false.
        EXPECT_EQ(s->unlockNum > 0, s->unlockType == 2 || s->unlockType == 3);
        unlockTypes.insert(s->unlockType);
        difficulties.insert(s->difficluty);
    }
    // Set equality asks for two things: each of the four unlock types is used by at least one
    // song, and no song uses another value. The difficulties below are held to the same rule.
    EXPECT_EQ(unlockTypes, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(difficulties, (std::set<int>{1, 2, 3, 4}));
    // The result is read without a null check; the loop above has already stopped the test if one
    // of these ids is missing.
    for (int free : {1, 2, 1008}) EXPECT_EQ(GunSongTable::Instance()->GetDataBySongId(free)->unlockType, 0);
    // The file's own row 1008 says what the built-in one says, so tools reading the file agree.
    const SongData* fileGuide = nullptr;
    // Walks the raw rows instead of looking the id up, so that the file's own row is the one
    // compared. The loop variable must stay a reference, since its address is used after the loop.
    for (const SongData& s : GunSongTable::Instance()->GetAllItem())
        if (s.id == 1008) fileGuide = &s;
    ASSERT_NE(fileGuide, nullptr);
    EXPECT_FLOAT_EQ(fileGuide->speed, GunSongTable::GuideSong().speed);
    EXPECT_EQ(fileGuide->diamond, GunSongTable::GuideSong().diamond);
}

TEST_F(ShippedTablesTest, GunLevelsCostMoreThanTheMergeTheyReplace) {
    const auto& guns = GunTable::Instance()->GetAllItem();
    // Fatal, because guns[0] is read next.
    ASSERT_GE(guns.size(), 20u);
    EXPECT_EQ(guns[0].skinId, "6006_handgun1");  // the skin a new player wears
    // Starting from zero means the first level only needs a positive price and a positive
    // coinBuff.
    int64_t lastPrice = 0;
    float lastCoin = 0;
    for (size_t i = 0; i < guns.size(); ++i) {
        SCOPED_TRACE(guns[i].lv);
        // The level equals the index plus one, which rules out gaps, duplicates and unsorted rows.
        EXPECT_EQ(guns[i].lv, static_cast<int>(i) + 1);
        int64_t price = 0, value = 0;
        // Both costs are stored as text and must fit in 64 bits. A failed parse ends the test, as
        // the comparisons below would mean nothing with a price of 0.
        ASSERT_TRUE(engine::text::TryParseInt64(guns[i].tocalCost, price));
        ASSERT_TRUE(engine::text::TryParseInt64(guns[i].cost, value));
        // Strictly more than double: after a level priced 100 the next must cost at least 201.
        // Prices therefore grow at least as fast as 1, 3, 7, so level 20 costs no less than
        // 1048575.
        EXPECT_GT(price, 2 * lastPrice);  // buying high must not beat merging two lower ones
        EXPECT_LT(value, price);
        EXPECT_GT(guns[i].coinBuff, lastCoin);
        EXPECT_GE(guns[i].sizeBuff, 1.0f);
        lastPrice = price;
        lastCoin = guns[i].coinBuff;
    }
}

TEST_F(ShippedTablesTest, SkinsChargeAndSlotsAreConsistent) {
    EXPECT_EQ(GunFireTable::Instance()->GetAllItem().front().id, 7001);
    for (const CharmData& c : GunCharmTable::Instance()->GetAllItem()) {
        EXPECT_FALSE(c.des.empty());
        // Strictly above 1, so a charm that leaves the coins unchanged fails.
        EXPECT_GT(c.coinBuff, 1.0f);
    }
    std::set<eGunItemUnlockType> rules;
    // Slots are numbered from 0 to 11, and each needs a row of its own.
    for (int slot = 0; slot < 12; ++slot) {
        SCOPED_TRACE(slot);
        const BlankData* row = GunBlankTable::Instance()->GetBlankData(slot);
        ASSERT_NE(row, nullptr);
        rules.insert(GunCompositionUtil::CheckUnlockState(slot));
        // A type made of two parts joined by '_' belongs to a slot with an unlock level, and that
        // level must exist in the gun table.
        if (TableUtil::Split(row->type, '_').size() == 2) {
            EXPECT_NE(GunTable::Instance()->GetGunData(GunBlankTable::Instance()->GetUnlockLv(slot)),
                      nullptr);
        }
    }
    EXPECT_EQ(rules.size(), 3u);  // open, ad-locked and level-locked slots
    int seeded = 0;
    // A defaultLv with no row in the gun table makes GetGunData return null, and that slot is not
    // counted.
    for (const BlankData& row : GunBlankTable::Instance()->GetAllItem())
        if (GunTable::Instance()->GetGunData(row.defaultLv)) ++seeded;
    EXPECT_GE(seeded, 2);  // something to merge on the first visit
}

TEST_F(ShippedTablesTest, RewardTablesPayKnownRewards) {
    // Expects two numbers joined by '|': a kind, which is 2 or 3, and a positive amount. The fatal
    // check leaves only this lambda, so the caller goes on to its next row; the text is printed to
    // tell which row failed.
    auto checkReward = [](const std::string& text) {
        const auto parts = TableUtil::IntArray(text);
        ASSERT_EQ(parts.size(), 2u) << text;
        EXPECT_TRUE(parts[0] == 2 || parts[0] == 3) << text;
        EXPECT_GT(parts[1], 0) << text;
    };
    int lastStar = 0;
    for (const ChapterData* c : GunChapterTable::Instance()->GetChapterData(1)) {
        // Strictly rising, so two rewards of the chapter cannot share a star count, and the first
        // needs more than 0.
        EXPECT_GT(c->star, lastStar);
        lastStar = c->star;
        // The table joins the parts with '_' while the check reads '|', so "2_50" becomes "2|50"
        // and then the numbers 2 and 50. Parts after the second are not looked at.
        checkReward(TableUtil::Split(c->reward, '_')[0] + "|" + TableUtil::Split(c->reward, '_')[1]);
    }
    for (const AccrualLoginRewardData& a : AccualLoginDataManager::Instance()->GetAllItem()) {
        // Days come in steps of two up to 10: day 6 passes, days 7 and 12 fail.
        EXPECT_EQ(a.day % 2, 0);
        EXPECT_LE(a.day, 10);
        checkReward(TableUtil::Split(a.value, '_')[0] + "|" + TableUtil::Split(a.value, '_')[1]);
    }
    for (int day = 1; day <= 7; ++day)
        EXPECT_NE(GunDailyLoginDataManager::Instance()->GetRewardData(day), nullptr);

    ASSERT_TRUE(GunKeyRewardTable::Instance()->GetBigRewardInfo().has_value());
    for (bool special : {false, true}) {
        for (const auto& entry : GunKeyRewardTable::Instance()->GetRewardInfos(special)) {
            // Fatal, because reading the size through an empty optional is undefined.
            ASSERT_TRUE(entry.weights.has_value());
            EXPECT_EQ(entry.weights->size(), 9u);  // one weight per chest of an opening
        }
    }
}

TEST_F(ShippedTablesTest, TheGuideStepsTheScreensNameExist) {
    // Guide step to the exact TriggerSid text. Step 6 holds two numbers joined by ':', and the
    // whole string is compared, so their order matters too.
    const std::map<int, std::string> named = {{3, "1003"}, {6, "1006:1007"}, {7, "1008"}, {8, "1010"}};
    for (const auto& [step, trigger] : named) {
        const GuideData* g = GuideTable::Instance()->GetGuideData(step);
        ASSERT_NE(g, nullptr) << step;
        EXPECT_EQ(g->TriggerSid, trigger);
        EXPECT_EQ(g->LastArrayIndex, -1);
    }
}

}  // namespace
