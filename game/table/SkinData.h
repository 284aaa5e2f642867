// One entry of a skin list (gun, muzzle fire or charm), built by the tables from their rows and
// the player's unlocks; also the item of the skin list view. A plain value owned by the caller.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

enum class eSkinType : int32_t { eGun = 0, eGunFire = 1, eCharm = 2 };

class SkinData {
public:
    eSkinType SkinType = eSkinType::eGun;
    std::string skinId;
    int32_t color = 0;
    int32_t lv = 0;
    bool IsUnlock = false;
    bool IsTemporaryUnlock = false;
};
