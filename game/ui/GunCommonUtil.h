// Small UI helpers: numbers shortened with unit suffixes (12.3k), rounding, rectangle centres,
// screen points onto the interface and the Bluetooth audio query of the Android host. (The reward
// grant the key chests use is GunRewardUtil's: it reaches the profile and the tables.)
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
};

// World and screen points through the main camera.
class PositionConvert {
public:
    static engine::Vec2 WorldPointToScreenPoint(engine::Vec3 worldPoint);
    static engine::Vec3 ScreenPointToWorldPoint(engine::Vec2 screenPoint, float planeZ);
};
