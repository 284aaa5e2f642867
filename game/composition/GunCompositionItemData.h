// One slot of the merge board as its view draws it: the slot number, its lock state and the gun it
// holds (null when empty). A plain value owned by the slot view. Main thread only.
#pragma once
#include "game/composition/eGunItemUnlockType.h"
#include "game/table/GunData.h"

struct GunCompositionItemData {
    int index = 0;
    eGunItemUnlockType unlockType = eGunItemUnlockType::eOpen;
    const GunData* gunData = nullptr;
};
