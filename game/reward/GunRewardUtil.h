// The one way rewards given as table texts are announced and granted: gun levels, gun fires and
// charms get the special pop-up with before/after rows, everything else the plain reward pop-up.
// Static; main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/reward/typeSpecialRewardInfo.h"

class GunRewardUtil {
public:
    static inline int _rewardType = 0;

    // `types`/`values`: one code and one value, or several joined by "_". Unless `isOnlyShow`,
    // the reward is granted: gun fires and charms here, the rest by the pop-up's widgets.
    static void ShowRewardLayer(const std::string& types, const std::string& values, bool isOnlyShow);

    // The special announcement for a single code, or none when it takes the plain pop-up.
    static std::optional<typeSpecialRewardInfo> BuildSpecialInfo(int type, const std::string& values);
    // A whole decimal number and nothing else ("7", "-2"; not "7_8", "", "7a").
    static std::optional<int> ParseInt(std::string_view text);

    // Grants an eRewardType reward without showing it. `layer` is the GunConsts::Layer value of
    // the asking screen: a song reward with every song unlocked pays 1000 diamonds on the key
    // chests (22), 200 elsewhere. Exhausted gun fires and charms pay 1000 diamonds.
    static void GetReward(int type, int value, int layer);
    // Gold of a gold reward: the price of the best gun reached × value ÷ 100 (integer division).
    static int64_t GetRewardGold(int value);
    // Diamonds a song reward turns into when no song is left, as shown and as granted.
    static int SongFallbackDiamonds(int layer) { return layer == 22 ? 1000 : 200; }
    static constexpr int ExhaustedSkinDiamonds = 1000;
};
