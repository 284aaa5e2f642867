// The player's profile: wallet, song progress, merge board, skins, keys, tutorial state, daily
// counters, device settings, A/B group, plus a few flags of the run several screens share (the
// state of one play is GunPlaySession's). Every getter reads SettingsStore::Current() and every
// setter writes it at once; nothing is cached.
// A grant that changes several keys (a purchase, a result, a claim) holds a `Transaction` around
// them, so a kill or a full disk leaves the grant whole or absent, never half paid.
// Static only; main thread only.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/platform/Device.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Format.h"
#include "game/data/LocalSongData.h"

class GunGameData {
public:
    // The enumerator names are the store keys, spelled as stored ("KetCount" included).
    enum class PrefsType : int32_t {
        UserFirstGamePlayedDate = 0,
        LastRetentionSendDay = 1,
        UserAdiShowCount = 2,
        UserAdvShowCount = 3,
        FirstOpenKeyReward = 4,
        KetCount = 5,
        LastSongPlay = 6,
        SkinId = 7,
        GameSceneEnterCnt = 8,
        LocalThreeStarCnt = 9,
    };
    static std::string_view PrefsKey(PrefsType type);

    // Every set made while one lives reaches the disk in one commit, or none does (nests).
    using Transaction = engine::SettingsStore::Transaction;
    // Asks for a good copy of the profile at a quiet moment (a result credited, start-up).
    static void KeepGoodCopy();

    // Store access by PrefsType and by plain key (mergeMax and useCloud are accepted, unused).
    static int GetInt(PrefsType type, int defVal);
    static void SetInt(PrefsType type, int val);
    static std::string GetString(PrefsType type, std::string_view defVal);
    static void SetString(PrefsType type, std::string_view val);
    static int GetInt(std::string_view key, int val, bool mergeMax = false, bool useCloud = false);
    static void SetInt(std::string_view key, int val, bool useCloud = false);
    static std::string GetString(std::string_view key, std::string_view val, bool useCloud = false);
    static void SetString(std::string_view key, std::string_view val, bool useCloud = false);

    // Wallet: balances never go below 0; changes post "RefreshTop".
    static int64_t GetMyGold();
    static int64_t GetMyDiamond();
    static int64_t ChangeMyGold(int64_t value);
    static int64_t ChangeMyDiamond(int64_t value, std::string_view from);

    // Songs and chapters.
    static LocalSongData GetLocalSongData(int songId);
    static void SetLocalSongData(int songId, const LocalSongData& localData);
    static int GetStar();
    static int GetSongZSCnt(int songID);
    static void SetSongZSCnt(int songID, int count);  // only ever raises the stored count
    static int LastSongPlayId();
    static void LastSongPlayId(int id);
    static int GetChapterStarState(int chapter, int star);
    static void ChangeChapterStarState(int chapter, int star, int state);

    // Guns and the merge board.
    static int CurMaxGunLv();
    static void CurMaxGunLv(int lv);  // only ever raises it, then posts "RefreshTop"
    static int CurBuyGunLv();
    static void CurBuyGunLv(int lv);
    static int DefaultGunSet();
    static void DefaultGunSet(int value);
    static int GetCompositionData(int index);
    static void SetCompositionData(int index, int lv);
    static int GetGunItemUnlockType(int index);
    static void SetGunItemUnlockType(int index, int type);

    // Skins.
    static std::string SkinId();
    static void SkinId(std::string_view id);
    static std::string GunFireSkinId();
    static void GunFireSkinId(std::string_view id);
    static std::string CharmSkinId();
    static void CharmSkinId(std::string_view id);
    static int GetGunFireState(int id);
    static void UnlockGunFire(int id);
    static int GetCharmState(int id);
    static void UnlockCharm(int id);
    static bool GetLocalSkinData(int skinId);

    // Chest keys: at most 3 are held.
    static int KeyCnt();
    static void KeyCnt(int value);
    static int IsFirstOpenKeyReward();
    static void IsFirstOpenKeyReward(int value);

    // Login rewards.
    static int DailyLoginDay();
    static void DailyLoginDay(int value);
    static std::string dailyLoginDate();
    static void dailyLoginDate(std::string_view date);
    static int GetDailyLoginId(int dayId);
    static void SetDailyLoginId(int dayId, int rewardId);
    static bool IsShowDailyLogin();  // true once per calendar day; asking consumes the day
    static int GetAccrualValueState(std::string_view path, std::span<const engine::text::FormatArg> args);
    static void ChangeAccrualValueState(std::string_view path, std::span<const engine::text::FormatArg> args,
                                        int state);

    // Tutorial.
    static int IsGuide();
    static void IsGuide(int value);
    static int IsFirstGetStarReward();
    static void IsFirstGetStarReward(int value);
    static int GetEndGuideIndex(int guideArrayindex);
    static void SetEndGuideIndex(int guideArrayindex, int index);

    // Settings and device.
    static std::string Language();
    static void Language(std::string_view name);
    static engine::platform::SystemLanguage SystemLanguage();
    static int GetIsVibrate();
    static void SetIsVibrate(int value);
    // How far a drag moves the aiming mark, against the game's own feel: 0.5x to 2x, default 1.
    static constexpr float kMinDragSensitivity = 0.5f, kMaxDragSensitivity = 2.f;
    static float DragSensitivity();
    static void DragSensitivity(float value);  // clamped into range
    // The player's audio offset in milliseconds (-200..200, default 0): how much later than the
    // device says the player hears the song, as the calibration measured it.
    static constexpr int kMaxAudioOffsetMs = 200;
    static int AudioOffsetMs();
    static void AudioOffsetMs(int value);  // clamped into range
    // Whether a play pauses when the window loses the keyboard to another (default on; a
    // minimised window always pauses it).
    static bool PauseOnFocusLoss();
    static void PauseOnFocusLoss(bool value);
    // Play for everyone. Reduce flashing: no full-screen flashes and no fast backdrop changes in
    // a play (default off).
    static bool ReduceFlashing();
    static void ReduceFlashing(bool value);
    // The colours of the blocks and the scene, for the player's colour vision (default Standard).
    enum class ColourVision : int { Standard = 0, Deuteranopia = 1, Protanopia = 2, Tritanopia = 3 };
    static constexpr int kColourVisions = 4;
    static ColourVision Vision();
    static void Vision(ColourVision value);  // an unknown value reads as Standard
    // The aiming mark drawn larger (its hit width stays the gun's; default off).
    static bool LargeAimMark();
    static void LargeAimMark(bool value);
    // A faint mark where the song's best kept run aimed at the same moment (default off).
    static bool GhostMark();
    static void GhostMark(bool value);
    // Every label's text size, 1 (100 %) to 1.5 (150 %), default 1.
    static constexpr float kMinTextScale = 1.f, kMaxTextScale = 1.5f;
    static float TextScale();
    static void TextScale(float value);  // clamped into range
    static bool IsShowRate();
    static void IsShowRate(bool value);
    static int64_t ReviewTime();
    static void ReviewTime(int64_t value);
    static int MemoryRam();
    static std::string GetMyName();
    static std::string ChangeMyName(std::string_view name);

    // Counters and analytics support.
    static engine::DateTime UserFirstGamePlayedDate();
    static void UserFirstGamePlayedDate(engine::DateTime date);
    static int UserRetentionDay();
    static void UserRetentionDay(int value);
    static void UpdateLastGamePlayed();
    static int UserAdiShowCount();
    static void UserAdiShowCount(int value);
    static int UserAdvShowCount();
    static void UserAdvShowCount(int value);
    static int ShowGameOverLayerCount();
    static void ShowGameOverLayerCount(int value);
    static int GameSceneEnterCnt();
    static void GameSceneEnterCnt(int value);
    static bool IsRefreshEnterScene();
    static void IsRefreshEnterScene(bool value);  // stamps today whatever the value
    static int localThreeStarCnt();
    static void localThreeStarCnt(int value);
    static int GetOpenCount();
    static int AddOpenCount();
    static int GetPlayCount();
    static int AddPlayCount();
    static std::string ABTestName();
    static void ABTestName(std::string_view name);
    static bool ABTest(std::string_view ab);
    static void SetIsNewUserTag();
    static int SceneId();
    static void SceneId(int id);

    // Native ad bookkeeping.
    static std::string LastNativeRevenue();
    static void LastNativeRevenue(std::string_view revenue);
    static int LastNativeIsClick();
    static void LastNativeIsClick(int value);
    static int GetNativeCnt(std::string_view unitId);
    static int NativeCntAdd(std::string_view unitId);

    // Flags of this run of the game, shared by its screens (not stored). What one play shares
    // with its screens is game/play/GunPlaySession's.
    static inline bool IsNewUser = false;
    static inline int32_t _nativeCnt = 0;

private:
    static bool DayCheck(std::string_view key);
    static void StampToday(std::string_view key);
};
