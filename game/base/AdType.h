// The placements of ad requests. The enumerator's name is what analytics receive and what native
// placement names are built from ("rewardNative_" + name), so the names are spelled exactly.
#pragma once
#include <string_view>

enum class AdType {
    FreeRevive = 0,
    FreeDiamonds = 1,
    FreeEnergy = 2,
    UnlockSong = 3,
    UnlockSong_Settlement = 4,
    UnlockSong_Player = 5,
    UnlockSong_Search = 6,
    DoubleDiamond = 7,
    DailyDoubleDiamond = 8,
    Continue = 9,
    NextSong = 10,
    OpenChest = 11,
    InterGameover = 12,
    InterSetting = 13,
    InterRevive = 14,
    InterRevive2 = 15,
    Skin = 16,
    BackEndGame = 17,
    Hearts = 18,
    SkinTry = 19,
    PlayTry = 20,
    RoundReward = 21,
    UnlockEquip = 22,
    TryPlayGame = 23,
    ShowInts = 24,
    RewardGetAll = 25,
    FreeReviveCoin = 26,
    DailyTaskOverVideo = 27,
    DailyTaskVideo = 28,
    DoubleReward = 29,
    GetKey = 30,
    OpenAd = 31,
    AddGold = 32,
    UnlockGunItem = 33,
};

constexpr int kAdTypeCount = 34;

// "FreeRevive" for AdType::FreeRevive; the decimal value for anything outside the enumeration.
std::string_view AdTypeName(AdType type);
