// The kinds of reward every reward screen, table and grant shares; tables carry the value as
// text ("3_500" = gold at 500 %). A plain enumeration; any thread.
#pragma once
#include <cstdint>

enum class eRewardType : int32_t {
    eSong = 1,
    eDiamond = 2,
    eGold = 3,
    eCharacterSkin = 4,  // no screen hands these out yet
    eSceneSkin = 5,      // no screen hands these out yet
    eGunSkin = 6,
    eGunFireSkin = 7,
    eCharmSkin = 8,
};
