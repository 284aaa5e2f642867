// Lock state of a merge-board slot, as stored under "GunUnlock_{slot}". Any thread.
#pragma once
#include <cstdint>

enum class eGunItemUnlockType : int32_t {
    eOpen = 0,     // usable
    eAdClose = 1,  // locked until a rewarded ad is watched
    eClose = 2,    // locked until a gun level is reached
};
