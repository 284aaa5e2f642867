/*
 * Reads and writes the player's profile as typed values over the current settings store, each
 * getter supplying what an unset key reads as. Values are not cached here: a setter writes to the
 * store and the next getter reads it back, and only IsNewUser and _nativeCnt live in memory for
 * the run. Some getters also write: the day checks stamp today, and the first-play date and test
 * group are settled on first reading. Balance changes and a new best gun level post "RefreshTop"
 * after storing. Start-up code here also hands the language table its source and registers the
 * reset of the run's values.
 */
#include "game/data/GunGameData.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/core/StaticState.h"
#include "engine/messages/Messages.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Culture.h"
#include "game/base/GunGameLog.h"
#include "game/base/GunRandomUtil.h"
#include "game/language/DeviceLanguage.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/TableUtil.h"

namespace {

// Looked up on each call instead of being kept, so the accessors follow whichever store is
// current.
engine::SettingsStore& Store() {
    return engine::SettingsStore::Current();
}

// The prefix brings its own underscore: Key("GunData_", 3) gives "GunData_3". These texts are the
// stored names, so changing a prefix loses what players have saved under it.
std::string Key(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// A balance or time kept as decimal text; text a hand or a crash has damaged reads as 0.
int64_t ReadInt64(std::string_view key) {
    int64_t value = 0;
    // The parser's result decides, not what it may have left in `value`, so a failed parse gives
    // 0.
    return engine::text::TryParseInt64(Store().GetString(key, "0"), value) ? value : 0;
}

// Adds `delta` to a stored balance and returns the new one, kept between 0 and the int64 maximum.
// A shortfall is not reported: with 30 stored, a change of -50 stores and returns 0, so a caller
// that spends must check the balance first.
int64_t ChangeBalance(std::string_view key, int64_t delta) {
    int64_t sum = 0;
    // The builtin returns true on overflow, where a plain signed addition would be undefined. A
    // gain then stops at the maximum; a loss can only overflow from a negative stored balance and
    // gives 0.
    if (__builtin_add_overflow(ReadInt64(key), delta, &sum))
        sum = delta > 0 ? std::numeric_limits<int64_t>::max() : 0;
    sum = std::max<int64_t>(sum, 0);
    Store().SetString(key, std::to_string(sum));
    // Posted after the write, so a listener that reads the balance gets the new one.
    engine::Messages::Post("RefreshTop");
    return sum;
}

std::string Today() {
    return engine::text::ToShortDateString(engine::Clock::Now());
}

// Stands in for a day stamp that is absent or unreadable. It lies far enough back that the first
// check on a clock set to a later day answers true.
const engine::DateTime kDayMarkerDefault = engine::DateTime::FromParts(2000, 1, 1);

// The language table asks the profile which language the player reads.
[[maybe_unused]] const bool kLanguageSourceInstalled = [] {
    // A function is handed over, not a name, so a language chosen later is seen the next time the
    // table asks. The constant exists only to run this at static initialisation.
    GunLanguagesTable::SetChosenLanguageSource([] { return GunGameData::Language(); });
    return true;
}();

}  // namespace

// The enum's number is the index, with no range check, so the names must stand in the order of
// PrefsType and a new type needs its name at the same position. The spellings, "KetCount"
// included, are the stored keys and must stay as they are.
std::string_view GunGameData::PrefsKey(PrefsType type) {
    static constexpr std::array<std::string_view, 10> names = {"UserFirstGamePlayedDate",
                                                               "LastRetentionSendDay",
                                                               "UserAdiShowCount",
                                                               "UserAdvShowCount",
                                                               "FirstOpenKeyReward",
                                                               "KetCount",
                                                               "LastSongPlay",
                                                               "SkinId",
                                                               "GameSceneEnterCnt",
                                                               "LocalThreeStarCnt"};
    return names[static_cast<size_t>(type)];
}

void GunGameData::KeepGoodCopy() {
    Store().KeepGoodCopy();
}

int GunGameData::GetInt(PrefsType type, int defVal) {
    return Store().GetInt(PrefsKey(type), defVal);
}
void GunGameData::SetInt(PrefsType type, int val) {
    Store().SetInt(PrefsKey(type), val);
}
std::string GunGameData::GetString(PrefsType type, std::string_view defVal) {
    return Store().GetString(PrefsKey(type), defVal);
}
void GunGameData::SetString(PrefsType type, std::string_view val) {
    Store().SetString(PrefsKey(type), val);
}
// The unnamed flags have no effect; the call goes straight to the store whatever is passed.
int GunGameData::GetInt(std::string_view key, int val, bool, bool) {
    return Store().GetInt(key, val);
}
void GunGameData::SetInt(std::string_view key, int val, bool) {
    Store().SetInt(key, val);
}
std::string GunGameData::GetString(std::string_view key, std::string_view val, bool) {
    return Store().GetString(key, val);
}
void GunGameData::SetString(std::string_view key, std::string_view val, bool) {
    Store().SetString(key, val);
}

// --- wallet ---
int64_t GunGameData::GetMyGold() {
    return ReadInt64("gold");
}
int64_t GunGameData::GetMyDiamond() {
    return ReadInt64("diamond");
}
int64_t GunGameData::ChangeMyGold(int64_t value) {
    return ChangeBalance("gold", value);
}
// The text argument is not used; only the amount counts.
int64_t GunGameData::ChangeMyDiamond(int64_t value, std::string_view) {
    return ChangeBalance("diamond", value);
}

// --- songs and chapters ---
LocalSongData GunGameData::GetLocalSongData(int songId) {
    // A song the table does not hold starts locked: nothing may be played that is not listed.
    const SongData* song = GunSongTable::Instance()->GetDataBySongId(songId);
    // The answer when no usable record is stored: unlocked only if the table lists the song with
    // unlockType 0, with no stars and no score.
    LocalSongData record(songId, song && song->unlockType == 0 ? 1 : 0, 0, 0);
    const std::string text = Store().GetString(std::to_string(songId), "");
    if (text.empty()) return record;
    const std::vector<std::string> parts = TableUtil::Split(text, '_');
    // The text is "id_isUnlock_starNum_bestScore": "12_1_3_4500" reads as unlocked, 3 stars, best
    // score 4500. With fewer than four parts, or a part that is no number, the whole default
    // record is returned, not a half-read one. The leading id is not compared with songId.
    if (parts.size() <= 3) return record;
    int32_t isUnlock = 0, starNum = 0, bestScore = 0;
    if (!engine::text::TryParseInt(parts[1], isUnlock) || !engine::text::TryParseInt(parts[2], starNum) ||
        !engine::text::TryParseInt(parts[3], bestScore))
        return record;
    return LocalSongData(songId, isUnlock, starNum, bestScore);
}

void GunGameData::SetLocalSongData(int songId, const LocalSongData& localData) {
    const std::string text = engine::text::Format("{0}_{1}_{2}_{3}", localData.id, localData.isUnlock,
                                                  localData.starNum, localData.bestScore);
    // The key is the bare number, the same form GetLocalSkinData reads, so song ids and skin ids
    // must not overlap.
    Store().SetString(std::to_string(songId), text);
    GunGameLog::Debug("setLocalSongData.localDataStr=" + text);
}

// Adds up the stored stars of the songs the table hands out. Each call reads and parses one record
// per song, so it is better kept out of per-frame code.
int GunGameData::GetStar() {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    int stars = 0;
    for (const SongData* song : songs) stars += GetLocalSongData(song->id).starNum;
    return stars;
}

int GunGameData::GetSongZSCnt(int songID) {
    return Store().GetInt(Key("ZS_", songID), 0);
}
void GunGameData::SetSongZSCnt(int songID, int count) {
    // Keeps the highest count: with 5 stored, 3 is ignored and 7 replaces it.
    if (count > GetSongZSCnt(songID)) Store().SetInt(Key("ZS_", songID), count);
}

int GunGameData::LastSongPlayId() {
    const int id = GetInt(PrefsType::LastSongPlay, GunSongTable::GuideSongId);
    // An id the table does not hold gives the guide song instead, and the stored value stays as it
    // was.
    return GunSongTable::Instance()->GetDataBySongId(id) ? id : GunSongTable::GuideSongId;
}
void GunGameData::LastSongPlayId(int id) {
    SetInt(PrefsType::LastSongPlay, id);
}

int GunGameData::GetChapterStarState(int chapter, int star) {
    // The underscore keeps the pairs apart: chapter 1 with star 11 is "chapterStar1_11", chapter
    // 11 with star 1 is "chapterStar11_1". The setter below must build the same text.
    return Store().GetInt("chapterStar" + std::to_string(chapter) + "_" + std::to_string(star), 0);
}
void GunGameData::ChangeChapterStarState(int chapter, int star, int state) {
    Store().SetInt("chapterStar" + std::to_string(chapter) + "_" + std::to_string(star), state);
}

// --- guns ---
int GunGameData::CurMaxGunLv() {
    return Store().GetInt("CurMaxGunLv", 0);
}
void GunGameData::CurMaxGunLv(int lv) {
    // The maximum only rises: with 7 stored, both 5 and 7 leave it alone and post no message.
    if (lv <= CurMaxGunLv()) return;
    Store().SetInt("CurMaxGunLv", lv);
    engine::Messages::Post("RefreshTop");
}
int GunGameData::CurBuyGunLv() {
    // Starts at level 1, while the best level reached starts at 0.
    return Store().GetInt("CurBuyGunLv", 1);
}
void GunGameData::CurBuyGunLv(int lv) {
    Store().SetInt("CurBuyGunLv", lv);
}
int GunGameData::DefaultGunSet() {
    return Store().GetInt("DefaultGunSet", 0);
}
void GunGameData::DefaultGunSet(int value) {
    Store().SetInt("DefaultGunSet", value);
}
int GunGameData::GetCompositionData(int index) {
    // A slot that was never written reads as -1, the same as one stored as empty.
    return Store().GetInt(Key("GunData_", index), -1);
}
void GunGameData::SetCompositionData(int index, int lv) {
    Store().SetInt(Key("GunData_", index), lv);
}
int GunGameData::GetGunItemUnlockType(int index) {
    // -1 means that no lock state is stored yet, which is distinct from the enum's values 0 to 2.
    return Store().GetInt(Key("GunUnlock_", index), -1);
}
void GunGameData::SetGunItemUnlockType(int index, int type) {
    Store().SetInt(Key("GunUnlock_", index), type);
}

// --- skins ---
std::string GunGameData::SkinId() {
    return GetString(PrefsType::SkinId, "6006_handgun1");
}
void GunGameData::SkinId(std::string_view id) {
    SetString(PrefsType::SkinId, id);
}
std::string GunGameData::GunFireSkinId() {
    return Store().GetString("GunFireSkinId", "7001");
}
void GunGameData::GunFireSkinId(std::string_view id) {
    Store().SetString("GunFireSkinId", id);
}
std::string GunGameData::CharmSkinId() {
    return Store().GetString("CharmSkinId", "");
}
void GunGameData::CharmSkinId(std::string_view id) {
    Store().SetString("CharmSkinId", id);
}
int GunGameData::GetGunFireState(int id) {
    // Reads 0 until UnlockGunFire stores 1 under the same key; the charms below work the same way.
    return Store().GetInt(Key("GunFire_", id), 0);
}
void GunGameData::UnlockGunFire(int id) {
    Store().SetInt(Key("GunFire_", id), 1);
}
int GunGameData::GetCharmState(int id) {
    return Store().GetInt(Key("Charm_", id), 0);
}
void GunGameData::UnlockCharm(int id) {
    Store().SetInt(Key("Charm_", id), 1);
}

bool GunGameData::GetLocalSkinData(int skinId) {
    // This skin counts as owned without a record.
    if (skinId == 5001) return true;
    const std::string text = Store().GetString(std::to_string(skinId), "");
    if (text.empty()) return false;
    const std::vector<std::string> parts = TableUtil::Split(text, '_');
    int32_t flag = 0;
    // The size test must come first, since it guards parts[1]. The second part must be exactly 1:
    // "6006_1" is owned, while "6006_0", "6006" and "6006_x" are not.
    return parts.size() >= 2 && engine::text::TryParseInt(parts[1], flag) && flag == 1;
}

// --- keys ---
int GunGameData::KeyCnt() {
    return GetInt(PrefsType::KetCount, 0);
}
void GunGameData::KeyCnt(int value) {
    // Anything above 3 is stored as 3; lower values are kept as given.
    SetInt(PrefsType::KetCount, std::min(value, 3));
}
int GunGameData::IsFirstOpenKeyReward() {
    return GetInt(PrefsType::FirstOpenKeyReward, 0);
}
void GunGameData::IsFirstOpenKeyReward(int value) {
    SetInt(PrefsType::FirstOpenKeyReward, value);
}

// --- login rewards ---
int GunGameData::DailyLoginDay() {
    return Store().GetInt("DailyLoginDay", 0);
}
void GunGameData::DailyLoginDay(int value) {
    Store().SetInt("DailyLoginDay", value);
}
std::string GunGameData::dailyLoginDate() {
    return Store().GetString("dailyLoginDate", "");
}
void GunGameData::dailyLoginDate(std::string_view date) {
    Store().SetString("dailyLoginDate", date);
}
int GunGameData::GetDailyLoginId(int dayId) {
    // The day's own key, such as "DailyLoginDay_3", is separate from the plain "DailyLoginDay"
    // counter.
    return Store().GetInt(Key("DailyLoginDay_", dayId), 0);
}
void GunGameData::SetDailyLoginId(int dayId, int rewardId) {
    Store().SetInt(Key("DailyLoginDay_", dayId), rewardId);
}
bool GunGameData::IsShowDailyLogin() {
    // Answers true at most once per day, because the check stamps today as it answers. The caller
    // has to act on that true; asking again gives false.
    return DayCheck("DailyLoginDate");
}

int GunGameData::GetAccrualValueState(std::string_view path, std::span<const engine::text::FormatArg> args) {
    // `path` is a format pattern that the arguments turn into the key, for example "x_{0}" with 4
    // gives "x_4". Reading a state back needs the same pattern and arguments as storing it.
    return Store().GetInt(engine::text::FormatArgs(path, args), 0);
}
void GunGameData::ChangeAccrualValueState(std::string_view path,
                                          std::span<const engine::text::FormatArg> args, int state) {
    Store().SetInt(engine::text::FormatArgs(path, args), state);
}

// --- tutorial ---
int GunGameData::IsGuide() {
    // Reads 1 until something is stored, so a fresh profile starts with the flag set.
    return Store().GetInt("IsGuide", 1);
}
void GunGameData::IsGuide(int value) {
    Store().SetInt("IsGuide", value);
}
int GunGameData::IsFirstGetStarReward() {
    return Store().GetInt("IsFirstGetStarReward", 1);
}
void GunGameData::IsFirstGetStarReward(int value) {
    Store().SetInt("IsFirstGetStarReward", value);
}
int GunGameData::GetEndGuideIndex(int guideArrayindex) {
    // -1 marks a guide with nothing stored, so index 0 remains usable as a value.
    return Store().GetInt(Key("Guide_", guideArrayindex), -1);
}
void GunGameData::SetEndGuideIndex(int guideArrayindex, int index) {
    Store().SetInt(Key("Guide_", guideArrayindex), index);
}

// --- settings and device ---
std::string GunGameData::Language() {
    std::string stored = Store().GetString("Language", "");
    // A stored choice is returned as it stands, without a look at the table's list.
    if (!stored.empty()) return stored;
    std::string device = DeviceLanguageName();
    if (device == "Chinese") device = "ChineseSimplified";
    // A device name the engine does not know, or "Unknown", is replaced before the list is
    // searched.
    if (!engine::platform::SystemLanguageFromName(device) || device == "Unknown") device = "English";
    // The table's list is read as soon as it is filled: the table asks this while it loads.
    if (GunLanguagesTable::Exists()) {
        const auto& supported = GunLanguagesTable::Instance()->SupportedList();
        if (std::find(supported.begin(), supported.end(), device) != supported.end()) return device;
    }
    // Reached while the table does not exist yet or when it does not list the device's language.
    // The result is not stored, so a German device can get English early on and German once the
    // table lists it.
    return "English";
}
void GunGameData::Language(std::string_view name) {
    Store().SetString("Language", name);
}

engine::platform::SystemLanguage GunGameData::SystemLanguage() {
    // A stored name that is no known language gives English here, although Language() still
    // returns the text itself.
    return engine::platform::SystemLanguageFromName(Language())
        .value_or(engine::platform::SystemLanguage::English);
}

int GunGameData::GetIsVibrate() {
    return Store().GetInt("vibrate", 1);
}
void GunGameData::SetIsVibrate(int value) {
    Store().SetInt("vibrate", value);
}
// A stored value out of range (an older build, a hand-edited profile) reads as the nearest end.
float GunGameData::DragSensitivity() {
    return std::clamp(Store().GetFloat("DragSensitivity", 1.f), kMinDragSensitivity, kMaxDragSensitivity);
}
void GunGameData::DragSensitivity(float value) {
    // Limited on writing as well as on reading, so the store receives only values within the
    // range.
    Store().SetFloat("DragSensitivity", std::clamp(value, kMinDragSensitivity, kMaxDragSensitivity));
}
bool GunGameData::PauseOnFocusLoss() {
    // Any number other than 0 reads as true; IsShowRate below is stricter and accepts only 1.
    return Store().GetInt("PauseOnFocusLoss", 1) != 0;
}
void GunGameData::PauseOnFocusLoss(bool value) {
    Store().SetInt("PauseOnFocusLoss", value ? 1 : 0);
}
bool GunGameData::ReduceFlashing() {
    return Store().GetInt("ReduceFlashing", 0) != 0;
}
void GunGameData::ReduceFlashing(bool value) {
    Store().SetInt("ReduceFlashing", value ? 1 : 0);
}
GunGameData::ColourVision GunGameData::Vision() {
    const int v = Store().GetInt("ColourVision", 0);
    // The range is tested before the cast, so an unknown number reads as Standard instead of
    // becoming an enum value that no case handles.
    return v >= 0 && v < kColourVisions ? static_cast<ColourVision>(v) : ColourVision::Standard;
}
void GunGameData::Vision(ColourVision value) {
    const int v = static_cast<int>(value);
    // A value outside the range is stored as 0.
    Store().SetInt("ColourVision", v >= 0 && v < kColourVisions ? v : 0);
}
bool GunGameData::LargeAimMark() {
    return Store().GetInt("LargeAimMark", 0) != 0;
}
void GunGameData::LargeAimMark(bool value) {
    Store().SetInt("LargeAimMark", value ? 1 : 0);
}
bool GunGameData::GhostMark() {
    return Store().GetInt("GhostMark", 0) != 0;
}
void GunGameData::GhostMark(bool value) {
    Store().SetInt("GhostMark", value ? 1 : 0);
}
float GunGameData::TextScale() {
    return std::clamp(Store().GetFloat("TextScale", 1.f), kMinTextScale, kMaxTextScale);
}
void GunGameData::TextScale(float value) {
    Store().SetFloat("TextScale", std::clamp(value, kMinTextScale, kMaxTextScale));
}
int GunGameData::AudioOffsetMs() {
    // The limit is the same on both sides of 0, so the offset may be negative.
    return std::clamp(Store().GetInt("AudioOffsetMs", 0), -kMaxAudioOffsetMs, kMaxAudioOffsetMs);
}
void GunGameData::AudioOffsetMs(int value) {
    Store().SetInt("AudioOffsetMs", std::clamp(value, -kMaxAudioOffsetMs, kMaxAudioOffsetMs));
}
bool GunGameData::IsShowRate() {
    return Store().GetInt("ShowRate", 1) == 1;
}
void GunGameData::IsShowRate(bool value) {
    Store().SetInt("ShowRate", value ? 1 : 0);
}
int64_t GunGameData::ReviewTime() {
    return ReadInt64("ReviewTime");
}
void GunGameData::ReviewTime(int64_t value) {
    // Kept as decimal text like the balances, so the 64-bit value is not narrowed to an int.
    Store().SetString("ReviewTime", std::to_string(value));
}
int GunGameData::MemoryRam() {
    return static_cast<int>(engine::platform::SystemMemoryMegabytes());
}

std::string GunGameData::GetMyName() {
    const std::string id = engine::platform::DeviceUniqueIdentifier();
    // The last six characters make the name: "a1b2c3d4e5" gives "id_c3d4e5". The size test also
    // keeps the unsigned size() - 6 from wrapping on a short id.
    if (id.size() >= 6) return "id_" + id.substr(id.size() - 6);
    // The drawn number is not stored, so a device with a short id can get a different name on the
    // next call.
    return "id_" + std::to_string(GunRandomUtil::getRandom(10000, 99998, 0));
}
std::string GunGameData::ChangeMyName(std::string_view name) {
    Store().SetString("Name", name);
    return std::string(name);
}

// --- counters ---
engine::DateTime GunGameData::UserFirstGamePlayedDate() {
    engine::DateTime date;
    if (engine::text::TryParseShortDate(GetString(PrefsType::UserFirstGamePlayedDate, ""), date)) return date;
    // Nothing stored yet (or text that is no date): today becomes the first-play date.
    const engine::DateTime today = engine::Clock::Now().Date();
    SetString(PrefsType::UserFirstGamePlayedDate, engine::text::ToShortDateString(today));
    // Today without its time of day, so this first answer matches what later calls parse from the
    // stored short date.
    return today;
}
void GunGameData::UserFirstGamePlayedDate(engine::DateTime date) {
    SetString(PrefsType::UserFirstGamePlayedDate, engine::text::ToShortDateString(date));
}
int GunGameData::UserRetentionDay() {
    return GetInt(PrefsType::LastRetentionSendDay, 0);
}
void GunGameData::UserRetentionDay(int value) {
    SetInt(PrefsType::LastRetentionSendDay, value);
}
void GunGameData::UpdateLastGamePlayed() {
    // Counts from the start of the first-play day: at 18:00 two days later this is 2.75, cut to 2
    // below. On a profile without a first-play date, the call stores today and counts from it.
    const double days = engine::Clock::Now().SecondsSince(UserFirstGamePlayedDate()) / 86400.0;
    const int whole = static_cast<int>(days);
    // Only raises the stored day, so setting the clock back does not lower it.
    if (UserRetentionDay() < whole) UserRetentionDay(whole);
}
int GunGameData::UserAdiShowCount() {
    return GetInt(PrefsType::UserAdiShowCount, 0);
}
void GunGameData::UserAdiShowCount(int value) {
    SetInt(PrefsType::UserAdiShowCount, value);
}
int GunGameData::UserAdvShowCount() {
    return GetInt(PrefsType::UserAdvShowCount, 0);
}
void GunGameData::UserAdvShowCount(int value) {
    SetInt(PrefsType::UserAdvShowCount, value);
}
int GunGameData::ShowGameOverLayerCount() {
    return Store().GetInt("ShowGameOverLayerCount", 0);
}
void GunGameData::ShowGameOverLayerCount(int value) {
    Store().SetInt("ShowGameOverLayerCount", value);
}

int GunGameData::GameSceneEnterCnt() {
    // The first read on a new day stamps the day and answers 0 but leaves the stored count alone.
    // The setter has to store the new day's count before the next read.
    if (IsRefreshEnterScene()) return 0;
    return GetInt(PrefsType::GameSceneEnterCnt, 0);
}
void GunGameData::GameSceneEnterCnt(int value) {
    Transaction t;  // the day's stamp and its count belong together
    StampToday("LoginScene");
    SetInt(PrefsType::GameSceneEnterCnt, value);
}
bool GunGameData::IsRefreshEnterScene() {
    // Uses the same stamp as GameSceneEnterCnt, so whichever asks first on a new day gets the true
    // and the other no longer sees the change.
    return DayCheck("LoginScene");
}
void GunGameData::IsRefreshEnterScene(bool) {
    // The argument is ignored: either value marks today as seen.
    StampToday("LoginScene");
}

int GunGameData::localThreeStarCnt() {
    return GetInt(PrefsType::LocalThreeStarCnt, 0);
}
void GunGameData::localThreeStarCnt(int value) {
    SetInt(PrefsType::LocalThreeStarCnt, value);
}
int GunGameData::GetOpenCount() {
    return Store().GetInt("OpenCount", 0);
}
int GunGameData::AddOpenCount() {
    // The returned number includes this opening, so the first call on a fresh profile gives 1.
    const int n = GetOpenCount() + 1;
    Store().SetInt("OpenCount", n);
    return n;
}
int GunGameData::GetPlayCount() {
    return Store().GetInt("PlayCount", 0);
}
int GunGameData::AddPlayCount() {
    const int n = GetPlayCount() + 1;
    Store().SetInt("PlayCount", n);
    return n;
}

std::string GunGameData::ABTestName() {
    // The group is drawn once and then stored, so it stays the same across runs, and the version
    // in it remains the one at the time of the draw.
    std::string name = Store().GetString("ab_test_name", "");
    if (name.empty()) {
        const int r = GunRandomUtil::getRandom(0, 99, 0);
        const std::string version =
            engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().appVersion : std::string();
        // With version "1.4", a draw of 73 gives "1.4_B" and a draw of 50 gives "1.4_A". Without
        // build settings the name is just the suffix.
        name = version + (r > 50 ? "_B" : "_A");
        Store().SetString("ab_test_name", name);
    }
    return name;
}
void GunGameData::ABTestName(std::string_view name) {
    Store().SetString("ab_test_name", name);
}
bool GunGameData::ABTest(std::string_view ab) {
    const std::string name = ABTestName();
    // Compares a single letter with the last one of the name: "B" matches "1.4_B", while "b" and
    // "_B" do not. The empty tests stand before back(), which is undefined on empty text.
    return !name.empty() && !ab.empty() && name.back() == ab.back() && ab.size() == 1;
}

void GunGameData::SetIsNewUserTag() {
    // An unset tag reads as 1, which marks the first run; storing 0 makes later runs answer false.
    // Call it once per start, since a second call in the same run would clear IsNewUser again.
    if (Store().GetInt("IsNewUserTag", 1) == 1) {
        Store().SetInt("IsNewUserTag", 0);
        IsNewUser = true;
    } else {
        IsNewUser = false;
    }
}

int GunGameData::SceneId() {
    return Store().GetInt("SceneId", 1);
}
void GunGameData::SceneId(int id) {
    Store().SetInt("SceneId", id);
}

// --- native ads ---
std::string GunGameData::LastNativeRevenue() {
    return Store().GetString("LastNativeRevenue", "");
}
void GunGameData::LastNativeRevenue(std::string_view revenue) {
    Store().SetString("LastNativeRevenue", revenue);
}
int GunGameData::LastNativeIsClick() {
    return Store().GetInt("LastNativeIsClick", 0);
}
void GunGameData::LastNativeIsClick(int value) {
    Store().SetInt("LastNativeIsClick", value);
}
int GunGameData::GetNativeCnt(std::string_view unitId) {
    // An empty unit id counts under the shared "NativeCount", while "abc" has its own
    // "NativeCount_abc". NativeCntAdd builds the key the same way and must stay in step.
    return Store().GetInt(unitId.empty() ? std::string("NativeCount") : "NativeCount_" + std::string(unitId),
                          0);
}
int GunGameData::NativeCntAdd(std::string_view unitId) {
    // Holds the count of the unit counted last, not a sum over units.
    _nativeCnt = GetNativeCnt(unitId) + 1;
    Store().SetInt(unitId.empty() ? std::string("NativeCount") : "NativeCount_" + std::string(unitId),
                   _nativeCnt);
    return _nativeCnt;
}

// --- day checks ---
bool GunGameData::DayCheck(std::string_view key) {
    engine::DateTime stored;
    // Without a readable stamp the old default date is used, so a fresh profile's first check
    // counts as a new day.
    if (!engine::text::TryParseShortDate(Store().GetString(key, ""), stored)) stored = kDayMarkerDefault;
    const engine::DateTime now = engine::Clock::Now();
    // The year is compared first because the day number starts over: day 2 of a new year is later
    // than day 365 of the year before. A clock set back gives false and keeps the stamp.
    const bool later =
        now.Year() > stored.Year() || (now.Year() == stored.Year() && now.DayOfYear() > stored.DayOfYear());
    // Asking uses up the answer: once stamped, the same key gives false for the rest of the day.
    if (later) StampToday(key);
    return later;
}

void GunGameData::StampToday(std::string_view key) {
    // Overwrites the stamp without comparing, so after the clock was set back it can also move to
    // an earlier day.
    Store().SetString(key, Today());
}

namespace {
// A fresh start of the game finds the flags of the run as at start-up.
[[maybe_unused]] const bool kPlayFlagsReset = engine::OnStaticReset([] {
    // Only the values held in memory go back; the stored profile is untouched, and NativeCntAdd
    // takes its count from there again.
    GunGameData::IsNewUser = false;
    GunGameData::_nativeCnt = 0;
});
}  // namespace
