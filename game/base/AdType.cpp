/*
 * Maps a placement to its text by using the enumerator's value as an index into a table, and falls
 * back to the decimal number for values outside it.
 */
#include "game/base/AdType.h"

#include <array>
#include <string>

namespace {
// The order is the enum's order, with no gaps: entry 9 is "Continue" because AdType::Continue is
// 9. A new placement needs its enumerator, a higher kAdTypeCount and a name here at the same
// position. One name too many does not compile, but one too few does, and leaves the last entry
// empty.
constexpr std::array<std::string_view, kAdTypeCount> kNames = {"FreeRevive",
                                                               "FreeDiamonds",
                                                               "FreeEnergy",
                                                               "UnlockSong",
                                                               "UnlockSong_Settlement",
                                                               "UnlockSong_Player",
                                                               "UnlockSong_Search",
                                                               "DoubleDiamond",
                                                               "DailyDoubleDiamond",
                                                               "Continue",
                                                               "NextSong",
                                                               "OpenChest",
                                                               "InterGameover",
                                                               "InterSetting",
                                                               "InterRevive",
                                                               "InterRevive2",
                                                               "Skin",
                                                               "BackEndGame",
                                                               "Hearts",
                                                               "SkinTry",
                                                               "PlayTry",
                                                               "RoundReward",
                                                               "UnlockEquip",
                                                               "TryPlayGame",
                                                               "ShowInts",
                                                               "RewardGetAll",
                                                               "FreeReviveCoin",
                                                               "DailyTaskOverVideo",
                                                               "DailyTaskVideo",
                                                               "DoubleReward",
                                                               "GetKey",
                                                               "OpenAd",
                                                               "AddGold",
                                                               "UnlockGunItem"};
}  // namespace

std::string_view AdTypeName(AdType type) {
    int v = static_cast<int>(type);
    // Both ends are checked before the cast to size_t, which would turn -1 into a huge index.
    // Names from the table stay valid for the whole run.
    if (v >= 0 && v < kAdTypeCount) return kNames[static_cast<size_t>(v)];
    // Like an enum's text in the original runtime: an undefined value reads as its number.
    static thread_local std::string text;
    // The view returned points into this thread's buffer, so the text outlives the call, but the
    // next undefined value on the same thread overwrites it. A caller that keeps it must copy it.
    // 34 reads as "34" and -1 as "-1".
    text = std::to_string(v);
    return text;
}
