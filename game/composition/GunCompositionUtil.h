// The merge board's state: which gun level stands in each of the 12 slots (kept in the profile
// under "GunData_{slot}") and the record of the highest level reached. Process-wide static state,
// loaded from the profile on first use; main thread only. The merge, buy and sell rules build on it.
#pragma once
#include <map>

#include "game/table/GunData.h"

class GunCompositionUtil {
public:
    static constexpr int SlotCount = 12;

    // Slot → gun record, for the slots that hold a gun.
    static const std::map<int, const GunData*>& gunDatas();
    // Puts a gun (or none) into a slot and stores its level (-1 for none).
    static void SetGun(int index, const GunData* gunData);
    // The gun table record of CurMaxGunLv; the first call raises the maximum from the board.
    static const GunData* GetCurMaxGunData();
    // Raises CurMaxGunLv to the best gun on the board; true when a cached best record was
    // replaced by a new maximum (never on the very first computation).
    static bool RefreshCurGunData();
};
