// What the player owns of the skin and song tables: which gun fires and charms are unlocked, the
// next one a reward would unlock, the skin lists with their lock state, the gold bonus of the
// charms owned and the next locked song. The tables hold static rows only; these questions join
// their rows with the profile, so they live on the profile's side. Static; main thread only.
#pragma once
#include <vector>

class CharmData;
class GunFireData;
class SkinData;
class SongData;

class GunUnlockState {
public:
    // Muzzle fires: 7001 (GunFireTable::DefaultGunFireId) is always owned.
    static bool IsGunFireUnlocked(int id);
    static const GunFireData* GetCurMaxGunFireData();  // the last owned row in file order
    static const GunFireData* GetUnlockFireData();     // the first row above 7001 not yet owned
    static int GetGunFireUnlockCnt();
    static void GetGunFireSkinIdLst(std::vector<SkinData>& skinLst);

    // Charms.
    // The locked charm at 0-based position `showCnt` among the locked ones, in file order.
    static const CharmData* GetUnlockCharmData(int showCnt);
    static int GetCharmUnlockCnt();
    static float GetCurMaxCoinBuff();  // 0 when no charm is owned
    static void GetCharmSkinIdLst(std::vector<SkinData>& skinLst);

    // Songs: the first row in file order with id >= songId, not the guide song and not yet
    // unlocked.
    static const SongData* GetUnlockDataBySongId(int songId);
};
