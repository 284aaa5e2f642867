// Small UI helpers: numbers shortened with unit suffixes (12.3k), rounding, rectangle centres,
// screen points onto the interface, the Bluetooth audio query of the Android host, and the
// reward grant the key chests use.
// Static; main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class RectTransform;
}

class GunCommonUtil {
public:
    static inline const std::array<std::string, 17> unitList = {
        "", "k", "m", "b", "t", "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll"};

    // Divided by 1000 per unit, rounded to `digits` after the unit is chosen: 999.96 -> "1000".
    static std::string NumberFormat(double number, int digits);
    // The same appended to `out`: a label's own text is its kept buffer (gold on every hit).
    static void NumberFormat(double number, int digits, std::string& out);
    // floor(10^digits x value + 0.5) / 10^digits, the power taken in single precision.
    static double Round(double value, int digits);
    static engine::Vec3 GetCenterLocalPosition(const engine::RectTransform* rect);
    static engine::Vec3 GetCenterPosition(const engine::RectTransform* rect);
    // The world point on the rectangle's plane under `screenPoint`, seen by the UI camera.
    static engine::Vec3 ScreenPointToUIPoint(const engine::RectTransform* rect, engine::Vec2 screenPoint);
    // Whether a Bluetooth audio device is connected, asked of the host activity; false on any error.
    static bool GetBluetoothState();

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

// World and screen points through the main camera.
class PositionConvert {
public:
    static engine::Vec2 WorldPointToScreenPoint(engine::Vec3 worldPoint);
    static engine::Vec3 ScreenPointToWorldPoint(engine::Vec2 screenPoint, float planeZ);
};
