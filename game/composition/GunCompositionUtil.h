// The merge board's state and rules: which gun level stands in each of the 12 slots (kept in the
// profile under "GunData_{slot}"), the highest level reached, buying, selling, moving and merging.
// Process-wide static state, loaded from the profile on first use; main thread only.
#pragma once
#include <cstdint>
#include <map>

#include "game/composition/eGunItemUnlockType.h"
#include "game/table/GunData.h"

class GunCompositionUtil {
public:
    static constexpr int SlotCount = 12;
    // Whether the board holds two guns of one level, as the merge screen last saw it (the
    // tutorial waits for it). A value of the run, not stored.
    static inline bool IsGunCanComposition = false;

    // Slot → gun record, for the slots that hold a gun.
    static const std::map<int, const GunData*>& gunDatas();
    // The gun a slot holds, or null.
    static const GunData* GetGun(int index);
    // Puts a gun (or none) into a slot and stores its level (-1 for none).
    static void SetGun(int index, const GunData* gunData);
    // The gun table record of CurMaxGunLv; the first call raises the maximum from the board.
    static const GunData* GetCurMaxGunData();
    // Raises CurMaxGunLv to the best gun on the board; true when a cached best record was
    // replaced by a new maximum (never on the very first computation).
    static bool RefreshCurGunData();
    // Places a bought gun in the first empty slot whose stored lock state is open; the slot, or
    // -1 when there is none (nothing changes then).
    static int BuyGun(const GunData* data);
    // Sells the slot's gun for half its value; the gold paid (0 for an empty slot).
    static int64_t DelGun(int slot);
    // Drops the gun of `dragged` onto `target`: a move onto an empty slot (the moved gun), a swap
    // of different levels (null), or a merge into the next level (the new gun; null at the top).
    static const GunData* CompositionGun(int target, int dragged);
    // The merge sound "merge_{n}": 5 for a merge that beats the maximum, down to 1.
    static void PlayUpVideo(int lv, int curLv);
    // The last merge result.
    static const GunData* nextGunData();

    // Once per install: the starting guns of the slot table ("blankTable") go onto the board; a
    // level the gun table lacks leaves its slot empty. Start-up calls it once the tables are in.
    static void SeedDefaultGuns();
    // A slot's lock by its rule in the slot table: "0" (or no row) open, "1" opened by an ad,
    // "lv_N" open once the best gun reached is level N.
    static eGunItemUnlockType CheckUnlockState(int index);

    // A gun's value or price text as a number (0 when unreadable).
    static int64_t ParseGold(const std::string& text);
};
