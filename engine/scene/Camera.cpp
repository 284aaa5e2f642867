/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * OnEnable and OnDisable maintain the list that main and allCameras read. Screen conversions go
 * through viewport space: HalfExtent gives the size of the view at the point's depth, and
 * pixelRect ties the viewport to the current Screen size.
 */
#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"

ENGINE_COMPONENT_AS(engine::Camera, Camera);

namespace engine {
namespace {
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cams;
    return cams;
}
}  // namespace

// Cameras are tried in the order they were enabled, so the earliest of several tagged ones wins;
// null when none matches.
Camera* Camera::main() {
    for (Camera* c : Enabled()) {
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

// This is the live list, not a copy: enabling or disabling a camera changes it under a caller's
// loop.
const std::vector<Camera*>& Camera::allCameras() {
    return Enabled();
}

void Camera::OnEnable() {
    Enabled().push_back(this);
}
void Camera::OnDisable() {
    std::erase(Enabled(), this);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1;
}

// Half extents of the view at distance z: constant for orthographic, growing for perspective.
static Vec2 HalfExtent(const Camera& c, float z) {
    // A fieldOfView of 60 at z = 10 gives 10 * tan(30 degrees), about 5.77.
    float halfH = c.orthographic ? c.orthographicSize : z * std::tan(c.fieldOfView * 0.5f * kDeg2Rad);
    return {halfH * c.aspect(), halfH};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 v = transform()->rotation().Inverse().Rotate(world - transform()->position());
    Vec2 half = HalfExtent(*this, v.z);
    // A perspective view has no extent at z = 0, so the centre is returned instead of dividing by
    // zero.
    if (half.x == 0 || half.y == 0) return {0.5f, 0.5f, v.z};
    // With orthographicSize 5, v.y = 2.5 gives 2.5 / 5 * 0.5 + 0.5 = 0.75.
    return {v.x / half.x * 0.5f + 0.5f, v.y / half.y * 0.5f + 0.5f, v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    Vec2 half = HalfExtent(*this, vp.z);
    Vec3 v{(vp.x - 0.5f) * 2 * half.x, (vp.y - 0.5f) * 2 * half.y, vp.z};
    return transform()->position() + transform()->rotation().Rotate(v);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 vp = WorldToViewportPoint(world);
    Rect p = pixelRect();
    return {p.x + vp.x * p.width, p.y + vp.y * p.height, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    Rect p = pixelRect();
    // An empty viewport gives 0 rather than a division by zero.
    Vec3 vp{p.width > 0 ? (s.x - p.x) / p.width : 0, p.height > 0 ? (s.y - p.y) / p.height : 0, s.z};
    return ViewportToWorldPoint(vp);
}

void Camera::Configure(const Props& p) {
    orthographic = p.Bool("orthographic", orthographic);
    orthographicSize = p.Float("orthographicSize", orthographicSize);
    fieldOfView = p.Float("fieldOfView", fieldOfView);
    nearClipPlane = p.Float("nearClipPlane", nearClipPlane);
    farClipPlane = p.Float("farClipPlane", farClipPlane);
    rect = p.GetRect("rect", rect);
    depth = p.Float("depth", depth);
    backgroundColor = p.GetColor("backgroundColor", backgroundColor);
    if (p.Has("draws")) draws = p.StringList("draws");
    rendersToImage = p.Bool("rendersToImage", rendersToImage);
}

}  // namespace engine
