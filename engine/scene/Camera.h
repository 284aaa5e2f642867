// A camera: orthographic (size = half the view height in world units) or perspective, drawing into
// a viewport rectangle of the screen (fractions 0..1). Converts between world and screen points
// (pixels, origin lower-left; a screen point's z is the distance in front of the camera). The
// camera looks along its +z. Camera::main() is the enabled camera tagged "MainCamera".
// Owned by its GameObject. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 5;
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f, farClipPlane = 1000;
    Rect rect{0, 0, 1, 1};  // viewport, normalised
    float depth = 0;
    Color backgroundColor{0, 0, 0, 1};
    // Paths, from the top of this camera's own hierarchy, of the parts only this camera draws
    // (a gun drawn by its own camera so its view can be moved apart from the road's).
    std::vector<std::string> draws;
    // Draws only into the UI pictures that show it (CameraImage), never straight onto the screen:
    // a model shown inside a panel, in the panel's place among the widgets.
    bool rendersToImage = false;

    static Camera* main();
    static const std::vector<Camera*>& allCameras();

    Rect pixelRect() const;
    float aspect() const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;

protected:
    void Configure(const Props& props) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
