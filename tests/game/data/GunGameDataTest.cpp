// The player's profile over the settings store: fresh-install defaults, the write-on-read getters,
// floors and caps, day checks, damaged stored texts and language resolution.
#include "engine/messages/Messages.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Culture.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunSongTable.h"
#include "tests/support/Tables.h"

using engine::DateTime;
using testing_support::PutTable;

namespace {

// Runs the profile against a settings store with a small song table. Several tests count on the
// base fixture's clock standing at 15 March 2026 when they begin.
class GunGameDataTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Song 1 is free and song 3 is unlocked by an ad. The guide song, 1008, has no row, so
        // tests can tell its special treatment from what the table says.
        PutTable("songTable", "id\tunlockType\n1\t0\n2\t2\n3\t1\n");
    }
    // Asked for anew on each call and not cached, because a test may put another store in place.
    engine::SettingsStore& store() { return engine::SettingsStore::Current(); }
};

TEST_F(GunGameDataTest, AFreshStoreReadsTheDefaults) {
    EXPECT_EQ(GunGameData::GetMyGold(), 0);
    EXPECT_EQ(GunGameData::GetMyDiamond(), 0);
    EXPECT_EQ(GunGameData::SceneId(), 1);
    EXPECT_EQ(GunGameData::IsGuide(), 1);
    EXPECT_EQ(GunGameData::IsFirstGetStarReward(), 1);
    EXPECT_EQ(GunGameData::CurBuyGunLv(), 1);
    EXPECT_EQ(GunGameData::CurMaxGunLv(), 0);
    EXPECT_EQ(GunGameData::SkinId(), "6006_handgun1");
    EXPECT_EQ(GunGameData::GunFireSkinId(), "7001");
    EXPECT_EQ(GunGameData::CharmSkinId(), "");
    EXPECT_EQ(GunGameData::GetIsVibrate(), 1);
    EXPECT_TRUE(GunGameData::IsShowRate());
    EXPECT_EQ(GunGameData::ReviewTime(), 0);
    EXPECT_EQ(GunGameData::KeyCnt(), 0);
    EXPECT_EQ(GunGameData::LastSongPlayId(), GunSongTable::GuideSongId);
    // First, middle and last of the twelve slots; -1 stands for never written.
    for (int i : {0, 5, 11}) {
        EXPECT_EQ(GunGameData::GetCompositionData(i), -1);
        EXPECT_EQ(GunGameData::GetGunItemUnlockType(i), -1);
        EXPECT_EQ(GunGameData::GetEndGuideIndex(i), -1);
    }
    // Skin 5001 is owned without any record, while its neighbour 5002 needs one.
    EXPECT_TRUE(GunGameData::GetLocalSkinData(5001));
    EXPECT_FALSE(GunGameData::GetLocalSkinData(5002));
    EXPECT_EQ(GunGameData::dailyLoginDate(), "");
    // None of those reads wrote anything.
    EXPECT_FALSE(store().HasKey("gold"));
    EXPECT_FALSE(store().HasKey("IsGuide"));
}

TEST_F(GunGameDataTest, PrefsTypeNamesAreTheStoreKeys) {
    GunGameData::KeyCnt(2);
    // The stored key really is spelled KetCount. Under another spelling, counts already saved on a
    // device would read as absent.
    EXPECT_EQ(store().GetInt("KetCount", -1), 2);
    // The enumerator's own name serves as the key, so renaming one cuts the link to values already
    // saved.
    GunGameData::SetInt(GunGameData::PrefsType::LocalThreeStarCnt, 4);
    EXPECT_EQ(GunGameData::localThreeStarCnt(), 4);
    EXPECT_EQ(store().GetInt("LocalThreeStarCnt", -1), 4);
    GunGameData::SkinId("6010_smg1");
    EXPECT_EQ(store().GetString("SkinId"), "6010_smg1");
}

TEST_F(GunGameDataTest, WalletNeverGoesNegativeAndAnnouncesEveryChange) {
    int refreshes = 0;
    auto sub = engine::Messages::Subscribe("RefreshTop", [&](const engine::Message&) { ++refreshes; });
    GunGameData::ChangeMyGold(300);
    // 300 - 500 would be -200; the balance stops at 0, and the call returns the new balance, not
    // the change.
    EXPECT_EQ(GunGameData::ChangeMyGold(-500), 0);
    // Balances are kept as text, which carries the 64-bit amounts used further down without loss.
    EXPECT_EQ(store().GetString("gold"), "0");
    EXPECT_EQ(GunGameData::ChangeMyDiamond(120, "pass_reward"), 120);
    EXPECT_EQ(GunGameData::ChangeMyDiamond(-20, "unlocksong"), 100);
    EXPECT_EQ(store().GetString("diamond"), "100");
    // Two gold and two diamond changes make four messages; the one that was cut off at 0 counts
    // too.
    EXPECT_EQ(refreshes, 4);
    GunGameData::ChangeMyGold(5'000'000'000LL);
    EXPECT_EQ(GunGameData::GetMyGold(), 5'000'000'000LL);  // beyond 32 bits
    // The sum would pass INT64_MAX, and signed overflow is undefined in C++, so the limit has to
    // be checked before adding, not afterwards.
    GunGameData::ChangeMyGold(INT64_MAX);
    EXPECT_EQ(GunGameData::GetMyGold(), INT64_MAX);  // saturates instead of wrapping negative
}

TEST_F(GunGameDataTest, KeysCapAtThreeAndRecordsOnlyRise) {
    GunGameData::KeyCnt(5);
    // Five were set, but no more than three are ever read back.
    EXPECT_EQ(GunGameData::KeyCnt(), 3);
    GunGameData::SetSongZSCnt(4, 3);
    // A worse result after a better one must not lower the record.
    GunGameData::SetSongZSCnt(4, 2);
    GunGameData::SetSongZSCnt(4, 3);
    EXPECT_EQ(GunGameData::GetSongZSCnt(4), 3);
    EXPECT_EQ(store().GetInt("ZS_4", -1), 3);

    int refreshes = 0;
    auto sub = engine::Messages::Subscribe("RefreshTop", [&](const engine::Message&) { ++refreshes; });
    GunGameData::CurMaxGunLv(6);
    GunGameData::CurMaxGunLv(4);
    GunGameData::CurMaxGunLv(6);
    EXPECT_EQ(GunGameData::CurMaxGunLv(), 6);
    // Only the rise from 0 to 6 is announced; the lower 4 and the repeated 6 change nothing and
    // stay silent.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(GunGameDataTest, SongRecordsRoundTripAndDamagedOnesReadAsDefault) {
    GunGameData::SetLocalSongData(2, LocalSongData(2, 1, 3, 900));
    // A record is id, unlocked, stars and best score joined by underscores, stored under the bare
    // song id as its key.
    EXPECT_EQ(store().GetString("2"), "2_1_3_900");
    const LocalSongData back = GunGameData::GetLocalSongData(2);
    EXPECT_EQ(back.isUnlock, 1);
    EXPECT_EQ(back.starNum, 3);
    EXPECT_EQ(back.bestScore, 900);

    // A field missing, a field that is no number, no text, and no separators at all. The second
    // has a readable 2 for its stars and still gives 0: one bad field discards the whole record.
    const std::pair<const char*, int> damaged[] = {{"1_1_2", 0}, {"1_x_2_0", 0}, {"", 0}, {"garbage", 0}};
    for (const auto& [text, stars] : damaged) {
        SCOPED_TRACE(text);
        store().SetString("1", text);
        const LocalSongData d = GunGameData::GetLocalSongData(1);
        // With the record discarded, the id comes from the request and the unlock state from the
        // song table.
        EXPECT_EQ(d.id, 1);
        EXPECT_EQ(d.isUnlock, 1);  // song 1 is free
        EXPECT_EQ(d.starNum, stars);
    }
    EXPECT_EQ(GunGameData::GetLocalSongData(3).isUnlock, 0);     // unlocked by ad
    EXPECT_EQ(GunGameData::GetLocalSongData(1008).isUnlock, 1);  // the guide song
    EXPECT_EQ(GunGameData::GetLocalSongData(555).isUnlock, 0);   // no such song
    EXPECT_TRUE(log_.Contains("setLocalSongData.localDataStr=2_1_3_900"));
}

TEST_F(GunGameDataTest, StarsAddUpOverTheListedSongs) {
    GunGameData::SetLocalSongData(1, LocalSongData(1, 1, 2, 0));
    GunGameData::SetLocalSongData(3, LocalSongData(3, 1, 3, 0));
    GunGameData::SetLocalSongData(77, LocalSongData(77, 1, 3, 0));  // not in the table
    // Songs 1 and 3 give 2 + 3 = 5. The sum runs over the table's songs, so the record of song 77
    // is left out and song 2, which has none, adds nothing.
    EXPECT_EQ(GunGameData::GetStar(), 5);
}

TEST_F(GunGameDataTest, LastSongFallsBackToTheGuideSongWhenGone) {
    GunGameData::LastSongPlayId(3);
    EXPECT_EQ(GunGameData::LastSongPlayId(), 3);
    // The setter accepts an id without a row; it is the read that notices and falls back to the
    // guide song.
    GunGameData::LastSongPlayId(42);
    EXPECT_EQ(GunGameData::LastSongPlayId(), GunSongTable::GuideSongId);
}

TEST_F(GunGameDataTest, DayChecksAnswerOncePerCalendarDayAcrossAYearChange) {
    engine::Clock::Set(DateTime::FromParts(2026, 12, 31, 23, 0, 0));
    // The question itself stores today's date, so asking uses up the day. Call it only where the
    // answer is acted on.
    EXPECT_TRUE(GunGameData::IsShowDailyLogin());
    EXPECT_EQ(store().GetString("DailyLoginDate"), "12/31/2026");
    EXPECT_FALSE(GunGameData::IsShowDailyLogin());
    engine::Clock::Advance(2 * 3600);  // 1 Jan 2027, 01:00: a smaller day of the year, a later year
    EXPECT_TRUE(GunGameData::IsShowDailyLogin());
    EXPECT_FALSE(GunGameData::IsShowDailyLogin());
    EXPECT_TRUE(GunGameData::IsRefreshEnterScene());  // the two markers are independent
    EXPECT_FALSE(GunGameData::IsRefreshEnterScene());
    // The marker keeps the later date, so turning the clock back and forward again does not give
    // the same day twice.
    engine::Clock::Set(DateTime::FromParts(2026, 6, 1));  // the clock went back: not a new day
    EXPECT_FALSE(GunGameData::IsShowDailyLogin());
    EXPECT_EQ(store().GetString("DailyLoginDate"), "1/1/2027");
}

TEST_F(GunGameDataTest, ADamagedDayMarkerCountsAsLongAgo) {
    store().SetString("LoginScene", "31.12.2026 garbage");
    // A marker that cannot be parsed must not block the player for good: it counts as an old day
    // and is replaced with today's date.
    EXPECT_TRUE(GunGameData::IsRefreshEnterScene());
    EXPECT_EQ(store().GetString("LoginScene"), "3/15/2026");
}

TEST_F(GunGameDataTest, GameEntriesCountPerDay) {
    EXPECT_EQ(GunGameData::GameSceneEnterCnt(), 0);
    // One read and one write for each entry. On a new day that read answers 0, and the write then
    // stores 1 as the day's count.
    GunGameData::GameSceneEnterCnt(GunGameData::GameSceneEnterCnt() + 1);
    GunGameData::GameSceneEnterCnt(GunGameData::GameSceneEnterCnt() + 1);
    EXPECT_EQ(GunGameData::GameSceneEnterCnt(), 2);
    engine::Clock::Advance(86400);
    EXPECT_EQ(GunGameData::GameSceneEnterCnt(), 0);
    EXPECT_EQ(GunGameData::GameSceneEnterCnt(), 2);  // the new day was consumed by the first read
}

TEST_F(GunGameDataTest, FirstPlayDateIsWrittenOnFirstReadAndRetentionOnlyGrows) {
    // The first read stores today as the start date, so the day on which this is first called
    // matters.
    const DateTime first = GunGameData::UserFirstGamePlayedDate();
    EXPECT_EQ(store().GetString("UserFirstGamePlayedDate"), "3/15/2026");
    EXPECT_EQ(first, DateTime::FromParts(2026, 3, 15));
    // Three days and one hour count as 3 whole days.
    engine::Clock::Advance(3 * 86400 + 3600);
    GunGameData::UpdateLastGamePlayed();
    EXPECT_EQ(GunGameData::UserRetentionDay(), 3);
    // One day after the start would give 1; the stored 3 stays because the value may only rise.
    engine::Clock::Set(DateTime::FromParts(2026, 3, 16));
    GunGameData::UpdateLastGamePlayed();
    EXPECT_EQ(GunGameData::UserRetentionDay(), 3);
    // An unreadable start date reads as today, which by now is 16 March.
    store().SetString("UserFirstGamePlayedDate", "not a date");
    EXPECT_EQ(GunGameData::UserFirstGamePlayedDate(), DateTime::FromParts(2026, 3, 16));
}

TEST_F(GunGameDataTest, AbGroupIsDrawnOnceAndKept) {
    const std::string name = GunGameData::ABTestName();
    ASSERT_GE(name.size(), 2u);
    EXPECT_TRUE(name.ends_with("_A") || name.ends_with("_B"));
    EXPECT_EQ(store().GetString("ab_test_name"), name);
    // If the group were drawn again on each read, five equal answers in a row would come up by
    // chance only once in 32 runs.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GunGameData::ABTestName(), name);
    GunGameData::ABTestName("1.0.0_B");
    // ABTest goes by the letter at the end of the stored name, whatever version stands before it.
    EXPECT_TRUE(GunGameData::ABTest("B"));
    EXPECT_FALSE(GunGameData::ABTest("A"));
}

TEST_F(GunGameDataTest, DamagedNumbersReadAsZero) {
    // The text has to be a number as a whole: the leading 12 is not salvaged, and the next change
    // therefore starts from 0 and gives 10.
    store().SetString("gold", "12abc");
    store().SetString("ReviewTime", "");
    EXPECT_EQ(GunGameData::GetMyGold(), 0);
    EXPECT_EQ(GunGameData::ChangeMyGold(10), 10);
    EXPECT_EQ(GunGameData::ReviewTime(), 0);
    // Too large for 32 bits, so the time must go through the store as a 64-bit value.
    GunGameData::ReviewTime(1'773'568'800'000LL);
    EXPECT_EQ(GunGameData::ReviewTime(), 1'773'568'800'000LL);
}

struct LanguageCase {
    const char* locale;  // the session's LANGUAGE
    bool tableLoaded;
    const char* expected;
};

TEST_F(GunGameDataTest, LanguageFollowsTheDeviceWhenTheTableSupportsIt) {
    PutTable("Languages",
             "languages\nKey\tEnglish\tChineseSimplified\tFrench\nlanguage_"
             "name\tEnglish\tZh\tFr\nhello\tHi\tNi hao\tSalut\n");
    // The case without a table has to come first: once loaded, the table stays for the rest of the
    // loop. Thai is a known language without a column here, xx_YY is no known language, and C
    // names none; all three end at English.
    const LanguageCase cases[] = {{"zh", false, "English"},
                                  {"zh", true, "ChineseSimplified"},
                                  {"zh_CN.UTF-8", true, "ChineseSimplified"},
                                  {"fr_FR", true, "French"},
                                  {"th_TH", true, "English"},
                                  {"xx_YY", true, "English"},
                                  {"C", true, "English"}};
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.locale);
        // The environment is changed between reads, so the answer has to be worked out each time
        // and not remembered from the first.
        setenv("LANGUAGE", c.locale, 1);
        if (c.tableLoaded && !GunLanguagesTable::Exists()) GunLanguagesTable::Instance()->InitLanguage();
        EXPECT_EQ(GunGameData::Language(), c.expected);
    }
    // A detected language is not saved; it keeps following the device until one is chosen, as
    // happens below with Japanese.
    EXPECT_FALSE(store().HasKey("Language"));
    // The language table reads the profile's answer, so both agree on the column loaded.
    EXPECT_EQ(GunLanguagesTable::ChosenLanguage(), "English");
    GunGameData::Language("Japanese");
    EXPECT_EQ(GunGameData::Language(), "Japanese");  // a chosen language is returned as stored
    EXPECT_EQ(GunGameData::SystemLanguage(), engine::platform::SystemLanguage::Japanese);
}

TEST_F(GunGameDataTest, CountersKeysAndTheNewUserTag) {
    EXPECT_EQ(GunGameData::AddOpenCount(), 1);
    EXPECT_EQ(GunGameData::AddOpenCount(), 2);
    EXPECT_EQ(GunGameData::AddPlayCount(), 1);
    // The first call tags the player as new, and the next one already finds a returning player. It
    // should run once per start, since a repeat changes the answer.
    GunGameData::SetIsNewUserTag();
    EXPECT_TRUE(GunGameData::IsNewUser);
    GunGameData::SetIsNewUserTag();
    EXPECT_FALSE(GunGameData::IsNewUser);
    EXPECT_EQ(GunGameData::NativeCntAdd(""), 1);
    // Ids are counted apart: unit7 begins at 1 although another count was raised just before.
    EXPECT_EQ(GunGameData::NativeCntAdd("unit7"), 1);
    EXPECT_EQ(GunGameData::NativeCntAdd("unit7"), 2);
    EXPECT_EQ(store().GetInt("NativeCount_unit7"), 2);
    EXPECT_EQ(GunGameData::GetNativeCnt(""), 1);
    const engine::text::FormatArg args[] = {30};
    // The key is the pattern with its arguments filled in, so Login{0} with 30 becomes Login30.
    // Reading needs the same pattern and arguments as writing.
    GunGameData::ChangeAccrualValueState("Login{0}", args, 1);
    EXPECT_EQ(store().GetInt("Login30"), 1);
    EXPECT_EQ(GunGameData::GetAccrualValueState("Login{0}", args), 1);
    GunGameData::ChangeChapterStarState(1, 9, 1);
    EXPECT_EQ(store().GetInt("chapterStar1_9"), 1);
    GunGameData::SetDailyLoginId(6, 8003);
    EXPECT_EQ(store().GetInt("DailyLoginDay_6"), 8003);
    // A skin record is the id, an underscore and an owned flag; the bare id stored for 5004 has no
    // flag and counts as not owned.
    store().SetString("5003", "5003_1");
    EXPECT_TRUE(GunGameData::GetLocalSkinData(5003));
    store().SetString("5004", "5004");
    EXPECT_FALSE(GunGameData::GetLocalSkinData(5004));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix without scanning the name.
    EXPECT_EQ(GunGameData::GetMyName().rfind("id_", 0), 0u);
}

TEST_F(GunGameDataTest, EveryWriteIsOnDiskAtOnce) {
    testing_support::TempDir dir;
    // Swaps in a store backed by a real file, since this test is about what reaches the disk.
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
    GunGameData::ChangeMyDiamond(250, "pass_reward");
    GunGameData::SetLocalSongData(2, LocalSongData(2, 1, 1, 0));
    GunGameData::IsGuide(0);
    // Opened while the first store is still open, with no flush or close in between, so the values
    // below must have been written by the setters themselves.
    auto reopened = engine::SettingsStore::Open(dir / "settings.sqlite");
    EXPECT_EQ(reopened->GetString("diamond"), "250");
    EXPECT_EQ(reopened->GetString("2"), "2_1_1_0");
    // The fallback of 1 differs from the written 0, so a missing key would fail here and not pass
    // unnoticed.
    EXPECT_EQ(reopened->GetInt("IsGuide", 1), 0);
}

}  // namespace
