/*
 * Formats large numbers for labels and converts between rectangle, screen and world positions.
 * Positions on the interface go through the UI camera, or the parent canvas when there is none,
 * while PositionConvert uses the main camera. A missing rectangle or main camera yields a zero
 * vector instead of a failure.
 */
#include "game/ui/GunCommonUtil.h"

#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "engine/scene/Camera.h"
#include "engine/text/Culture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/base/AndroidHost.h"
#include "game/ui/GunLayerManager.h"

std::string GunCommonUtil::NumberFormat(double number, int digits) {
    std::string out;
    NumberFormat(number, digits, out);
    return out;
}

void GunCommonUtil::NumberFormat(double number, int digits, std::string& out) {
    double scaled = number;
    size_t i = 0;
    // Each division moves one unit up: 12345 becomes 12.345 with i = 1, which one digit turns into
    // "12.3k". Negative numbers never enter the loop and get no unit.
    while (scaled >= 1000) {
        scaled /= 1000;
        ++i;
    }
    // From 1000 to the 17th power the units run out, and the original number is appended unscaled
    // and unrounded.
    if (i >= unitList.size()) return engine::text::AppendDouble(out, number);
    engine::text::AppendDouble(out, Round(scaled, digits));
    out += unitList[i];
}

double GunCommonUtil::Round(double value, int digits) {
    double p = static_cast<double>(std::pow(10.0f, static_cast<float>(digits)));
    // Adding a half before the floor sends ties upward for either sign: with 0 digits, 2.5 gives 3
    // and -2.5 gives -2.
    return std::floor(p * value + 0.5) / p;
}

engine::Vec3 GunCommonUtil::GetCenterLocalPosition(const engine::RectTransform* rect) {
    if (!rect) return {};
    engine::Vec2 s = rect->sizeDelta(), pv = rect->pivot();
    // The offset runs from the pivot to the middle: a 100 by 40 rectangle with pivot (0, 0) gives
    // (50, 20), and a centred pivot gives zero.
    return {s.x * (0.5f - pv.x), s.y * (0.5f - pv.y), 0};
}

engine::Vec3 GunCommonUtil::GetCenterPosition(const engine::RectTransform* rect) {
    if (!rect) return {};
    engine::Vec3 off = GetCenterLocalPosition(rect);
    engine::Vec3 p = rect->position();
    return {p.x + off.x, p.y + off.y, p.z};
}

engine::Vec3 GunCommonUtil::ScreenPointToUIPoint(const engine::RectTransform* rect,
                                                 engine::Vec2 screenPoint) {
    if (!rect) return {};
    float planeZ = rect->position().z;
    if (engine::Camera* cam = GunLayerManager::uiCamera()) {
        // The camera is given a depth measured from itself, not a world z: a plane at z 90 seen
        // from z -10 is 100 away.
        float distance = planeZ - cam->transform()->position().z;
        engine::Vec3 w = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, distance});
        return {w.x, w.y, planeZ};
    }
    // Without a UI camera the canvas maps screen points itself (overlay canvases).
    if (auto* canvas = rect->gameObject()->GetComponentInParent<engine::Canvas>()) {
        engine::Vec3 w = canvas->ScreenToCanvasPoint(screenPoint);
        return {w.x, w.y, planeZ};
    }
    return {screenPoint.x, screenPoint.y, planeZ};
}

bool GunCommonUtil::GetBluetoothState() {
    // A host query that throws is logged and reported as no device, so callers need no handler of
    // their own.
    try {
        return AndroidHost::IsBluetoothDeviceConnected();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("蓝牙") + e.what());
        return false;
    }
}

engine::Vec2 PositionConvert::WorldPointToScreenPoint(engine::Vec3 worldPoint) {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->WorldToScreenPoint(worldPoint).xy() : engine::Vec2{};
}

engine::Vec3 PositionConvert::ScreenPointToWorldPoint(engine::Vec2 screenPoint, float planeZ) {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, planeZ}) : engine::Vec3{};
}
