// Opens screens by their GunConsts::Layer value, hangs them under the right canvas, and keeps the
// current page, the last child page and the layer closed last; also the UI design size, the
// canvases and cameras of the first scene, the main canvas's touch switch and the pop-in and
// pop-out animations. Process-wide static state, reset only with the static state
// (engine/core/StaticState.h). Main thread only.
//
// Developer guide, for building a screen:
//  1. Template "Prefabs/Layers/<LayerName>.json": a root with a "rect" (usually stretched,
//     anchorMin [0,0], anchorMax [1,1]) and your LayerBase-derived component with its modes:
//       { "type": "GunRateLayer", "mOpenMode": "PopUp", "mCloseMode": "Normal" }
//     Normal/Second go under "Canvas/SafeArea", PopUp under "Canvas_High", Child under the parent
//     you pass (tab pages, embedded lists). Give the root or a panel an Image so it catches touches.
//  2. The class: derive from LayerBase, register it with ENGINE_COMPONENT(GunRateLayer) in its .cpp,
//     bind widgets in Awake with FindChild<engine::Button>("root/closeBtn") and
//     btn->onClick.AddListener(...); override OnEnable (call LayerBase::OnEnable() first) for work
//     on every show. Close() destroys or hides as the template says.
//  3. Open it: GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer) (null when the template
//     is missing or its root has no LayerBase). Pop it in with layerShowAni(panel transform).
//  4. Test it: tests/support/Pointer.h taps buttons by path through the real event system.
//  A Normal layer stays registered in normalLayers while it lives, so opening it again re-shows
//  the live one instead of making a second copy.
#pragma once
#include <functional>
#include <map>

#include "engine/core/Object.h"
#include "game/base/GunConsts.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
class GameObject;
class GraphicRaycaster;
class Transform;
}  // namespace engine
class LayerBase;

class GunLayerManager {
public:
    static inline std::map<GunConsts::Layer, engine::Ref<LayerBase>> normalLayers;
    static inline GunConsts::Layer curShowLayer = GunConsts::Layer::GunMainLayer;
    static inline GunConsts::Layer childLayer = GunConsts::Layer::UISongLayer;
    static inline GunConsts::Layer curLastLayer = GunConsts::Layer::GunMainLayer;

    static LayerBase* ShowLayer(GunConsts::Layer layer, engine::Transform* parent = nullptr);

    // The UI design size: the main canvas scaler's reference width (fixed once read), and the
    // height of the main canvas's column at that width (engine/ui/WindowLayout.h), which follows
    // the window; without a main canvas, that width stretched to the screen's aspect.
    static float width();
    static float height();

    static engine::Canvas* canvas();
    static engine::Canvas* highCanvas();
    static engine::CanvasScaler* canvasScaler();
    static engine::GraphicRaycaster* graphicRaycaster();
    static engine::Camera* uiCamera();
    static engine::GameObject* prefCamera();

    // Switches touches on every layer under "Canvas" (not "Canvas_High").
    static void SetOperationsState(bool isEnable);

    // Pop-in: scale 0, then to 1.1 over 0.3 s and to 1 over 0.1 s.
    static void layerShowAni(engine::Transform* aniTrans);
    // Pop-out: to 1.2 over 0.1 s, then to 0 over 0.2 s, then `callback`.
    static void layerCloseAni(engine::Transform* aniTrans, std::function<void()> callback);

private:
    static inline float width_ = 0, height_ = 0;
    static const bool kStaticReset;  // a fresh start of the game finds no layer and no design size
};
