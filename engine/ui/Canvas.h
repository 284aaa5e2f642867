// The root of a UI tree. A screen-space canvas sizes its rectangle by the window layout rule
// (engine/ui/WindowLayout.h: a column of the design width, centred, the window's height tall), so
// layouts are written in design units; screen points map to the canvas through ScreenToCanvasPoint. Canvases
// are hit in sortingOrder, highest first (the first scene gives "Canvas_High" a higher order than "Canvas").
// Owned by its GameObject. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;
class CanvasScaler;
class Graphic;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceCamera;
    int sortingOrder = 0;
    float planeDistance = 100;
    // Nested canvases draw with their parent unless they override the sorting.
    bool overrideSorting = false;

    Camera* worldCamera() const;
    void SetWorldCamera(Camera* camera);

    bool isRootCanvas() const;
    float scaleFactor() const;
    RectTransform* rectTransform() const;
    // A screen point (pixels, origin lower-left) as a point in this canvas's world space.
    Vec3 ScreenToCanvasPoint(Vec2 screen) const;
    Vec2 CanvasToScreenPoint(Vec3 world) const;
    // Sizes the canvas rectangle for the current screen (the frontend calls it after a resize;
    // canvases also do it when they wake).
    void FitToScreen();

    // Lays every canvas out right to left (mirrored, see RectTransform) or back, now and for
    // canvases made later.
    static void SetLayoutRightToLeft(bool rightToLeft);
    static bool layoutRightToLeft();

    // Enabled root canvases, highest sorting order first; equal orders keep the later-enabled first.
    static std::vector<Canvas*> SortedRootCanvases();
    // The same into `out` (cleared first), which keeps its capacity: for every press and frame.
    static void SortedRootCanvases(std::vector<Canvas*>& out);
    // The active, enabled graphics this canvas draws, back to front (nested canvases that sort on
    // their own are left to themselves). Renderers draw in this order; the raycaster hits in its
    // reverse.
    std::vector<Graphic*> GraphicsInDrawOrder() const;
    // The same into `out` (cleared first), so a caller that draws every frame keeps one buffer.
    void GraphicsInDrawOrder(std::vector<Graphic*>& out) const;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    mutable Ref<Camera> worldCamera_;
    std::string cameraPath_;
    uint64_t enableSerial_ = 0;
};

}  // namespace engine
