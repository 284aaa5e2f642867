/*
 * Keeps process-wide lists of canvases, fits screen-space root canvases to the screen, and puts
 * canvases and their graphics in order for drawing and hit testing. Awake enters a canvas in the
 * list of living ones, mirrors it if needed and fits it; OnEnable gives it a serial, enters it in
 * the enabled list and fits it again. Sorting reads the enabled list, while a change of layout
 * direction walks the living ones, so disabled canvases turn too. The point conversions and the
 * fitting take their scale from the CanvasScaler on the same object, if there is one.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::Canvas, Canvas);

namespace engine {
namespace {

// Both lists hold plain pointers that own nothing. `alive` spans Awake to OnDestroy and `enabled`
// spans OnEnable to OnDisable, so each entry must be erased in the matching call or it would
// dangle.
struct Registry {
    std::vector<Canvas*> enabled;
    std::vector<Canvas*> alive;
    uint64_t serial = 0;
    bool rightToLeft = false;
};
Registry& Canvases() {
    static Registry r;
    return r;
}

}  // namespace

// The camera is named by path in templates and may come later in the scene than the canvas.
Camera* Canvas::worldCamera() const {
    // The lookup runs again on each call while no camera is held, and a camera once found is
    // cached.
    if (!worldCamera_ && !cameraPath_.empty()) {
        if (GameObject* cam = GameObject::Find(cameraPath_))
            worldCamera_ = Ref<Camera>(cam->GetComponent<Camera>());
    }
    return worldCamera_.get();
}
void Canvas::SetWorldCamera(Camera* camera) {
    // Null does not switch the camera off when a path is set: the next worldCamera() looks the
    // path up again.
    worldCamera_ = Ref<Camera>(camera);
}

bool Canvas::isRootCanvas() const {
    // A nested canvas that overrides sorting counts as a root here, so it is sorted on its own and
    // is also fitted to the screen. Otherwise the search starts at the parent object, so that a
    // canvas is not taken for its own ancestor.
    if (overrideSorting) return true;
    GameObject* p = gameObject()->parent();
    return !p || !p->GetComponentInParent<Canvas>();
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1;
    auto* scaler = GetComponent<CanvasScaler>();
    if (!scaler) return 1;
    return scaler->ScaleFactorFor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// The canvas's position stands for the centre of the screen. On a screen 540 pixels wide at scale
// 0.5, x = 0 lands at origin.x + (0 - 270) / 0.5, which is 540 units left of the origin.
Vec3 Canvas::ScreenToCanvasPoint(Vec2 s) const {
    float k = scaleFactor();
    Vec3 origin = transform()->position();
    return {origin.x + (s.x - Screen::width() * 0.5f) / k, origin.y + (s.y - Screen::height() * 0.5f) / k,
            origin.z};
}

// The inverse of ScreenToCanvasPoint, using the same scale and origin; the two must change
// together. Depth is dropped.
Vec2 Canvas::CanvasToScreenPoint(Vec3 w) const {
    float k = scaleFactor();
    Vec3 origin = transform()->position();
    return {(w.x - origin.x) * k + Screen::width() * 0.5f, (w.y - origin.y) * k + Screen::height() * 0.5f};
}

void Canvas::FitToScreen() {
    auto* rt = rectTransform();
    if (!rt || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
    // The column of the window layout rule (WindowLayout.h), or the whole screen for a canvas
    // without a scaler.
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    auto* scaler = GetComponent<CanvasScaler>();
    const Vec2 size = scaler ? scaler->CanvasSizeFor(sw, sh) : Vec2{sw, sh};
    // Anchored positions are what layouts mean: a resized screen keeps a top-anchored bar at the
    // top, so they are read before the resize and put back after it.
    std::vector<std::pair<RectTransform*, Vec2>> kept;
    // The walk passes through plain transforms as well, so rectangles below them are found. A
    // parent enters `kept` before its children and is therefore put back before them; the canvas's
    // own rectangle is not in the list.
    std::vector<Transform*> stack{transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (int i = 0; i < t->childCount(); ++i) {
            Transform* c = t->GetChild(i);
            if (auto* r = dynamic_cast<RectTransform*>(c)) kept.emplace_back(r, r->anchoredPosition());
            stack.push_back(c);
        }
    }
    rt->SetRectOverride(true, size);
    for (auto& [r, ap] : kept) r->SetAnchoredPosition(ap);
    // A camera-mode canvas fills its camera's view exactly, so the camera's own conversions and
    // the canvas's agree.
    if (Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
        cam && cam->orthographic) {
        // The orthographic size is half the height of the view: a canvas 1920 units tall sets 960.
        // The camera is centred on the canvas in x and y but keeps its own z.
        cam->orthographicSize = size.y / 2;
        Vec3 p = transform()->position(), cp = cam->transform()->position();
        cam->transform()->SetPosition({p.x, p.y, cp.z});
    }
}

std::vector<Canvas*> Canvas::SortedRootCanvases() {
    std::vector<Canvas*> out;
    SortedRootCanvases(out);
    return out;
}

void Canvas::SortedRootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Canvases().enabled) {
        // Tested on each call, so a new parent or a changed overrideSorting counts from the next
        // call without enabling the canvas again.
        if (c->isRootCanvas()) out.push_back(c);
    }
    // Enable serials are unique, so the order is total and a plain sort (no scratch buffer) does.
    std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        // Sorting orders 5, 0, 0 enabled in that turn come out as first, third, second.
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
        return a->enableSerial_ > b->enableSerial_;
    });
}

static void CollectGraphics(GameObject* g, const Canvas* self, std::vector<Graphic*>& out) {
    if (!g->activeInHierarchy()) return;
    // The walk starts at this canvas's own object, so without the `self` test a canvas that
    // overrides sorting would list nothing.
    if (auto* c = g->GetComponent<Canvas>(); c && c != self && c->overrideSorting) return;
    // A graphic goes in before its children, so children draw over it. A disabled graphic leaves
    // out only itself, whereas an inactive object ends its whole branch.
    if (auto* gr = g->GetComponent<Graphic>(); gr && gr->enabled()) out.push_back(gr);
    for (int i = 0; i < g->childCount(); ++i) CollectGraphics(g->child(i), self, out);
}

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() const {
    std::vector<Graphic*> out;
    GraphicsInDrawOrder(out);
    return out;
}

void Canvas::GraphicsInDrawOrder(std::vector<Graphic*>& out) const {
    out.clear();
    CollectGraphics(gameObject(), this, out);
}

void Canvas::Configure(const Props& p) {
    // Without the property the mode stays as it is; a text other than the two named here selects
    // ScreenSpaceCamera.
    if (p.Has("renderMode")) {
        std::string m = p.String("renderMode");
        renderMode = m == "ScreenSpaceOverlay" ? RenderMode::ScreenSpaceOverlay
                     : m == "WorldSpace"       ? RenderMode::WorldSpace
                                               : RenderMode::ScreenSpaceCamera;
    }
    sortingOrder = p.Int("sortingOrder", sortingOrder);
    planeDistance = p.Float("planeDistance", planeDistance);
    overrideSorting = p.Bool("overrideSorting", overrideSorting);
    cameraPath_ = p.String("worldCamera");
}

void Canvas::Awake() {
    Canvases().alive.push_back(this);
    // SetLayoutRightToLeft reaches only canvases alive at the time, so one that wakes later has to
    // apply the stored direction itself.
    if (Canvases().rightToLeft && isRootCanvas()) RectTransform::SetMirroredTree(transform(), true);
    FitToScreen();
}

void Canvas::OnDestroy() {
    std::erase(Canvases().alive, this);
}

void Canvas::SetLayoutRightToLeft(bool rightToLeft) {
    auto& r = Canvases();
    r.rightToLeft = rightToLeft;
    for (Canvas* c : r.alive)
        if (c->isRootCanvas()) RectTransform::SetMirroredTree(c->transform(), rightToLeft);
}

bool Canvas::layoutRightToLeft() {
    return Canvases().rightToLeft;
}

void Canvas::OnEnable() {
    auto& r = Canvases();
    // A new serial at each enabling moves a canvas that was switched off and on ahead of others
    // with the same sorting order.
    enableSerial_ = ++r.serial;
    r.enabled.push_back(this);
    // The screen may have changed size while the canvas was disabled.
    FitToScreen();
}

void Canvas::OnDisable() {
    std::erase(Canvases().enabled, this);
}

}  // namespace engine
