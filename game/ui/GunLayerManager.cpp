/*
 * Builds a screen from its template, reads the open mode from the built component and hangs the
 * object under the matching scene transform. Normal layers are also remembered in normalLayers, so
 * a later request can bring back the live one. The canvases, scaler, raycaster and cameras are
 * found by object name and held as weak references that the accessors share; the design size is
 * derived from the scaler and the canvas. Opening a layer leaves curShowLayer, childLayer and
 * curLastLayer alone; here they are only put back to their defaults on a static reset.
 */
#include "game/ui/GunLayerManager.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/LayerBase.h"

namespace {

engine::Transform* FindTransform(const char* path) {
    engine::GameObject* g = engine::GameObject::Find(path);
    if (!g) engine::Log::Error(std::string("GunLayerManager: no object ") + path + " in the scene");
    return g ? g->transform() : nullptr;
}

// Scene objects looked up on first use and kept while they live.
template <class T>
T* Cached(engine::Ref<T>& slot, const char* objectName) {
    // A failed lookup is not remembered: while the object or its component is missing, each call
    // searches the scene again.
    if (!slot) {
        if (engine::GameObject* g = engine::GameObject::Find(objectName))
            slot = engine::Ref<T>(g->GetComponent<T>());
    }
    return slot.get();
}

engine::Ref<engine::Canvas> s_canvas, s_highCanvas;
engine::Ref<engine::CanvasScaler> s_scaler;
engine::Ref<engine::GraphicRaycaster> s_raycaster;
engine::Ref<engine::Camera> s_uiCamera;
engine::Ref<engine::GameObject> s_prefCamera;

}  // namespace

LayerBase* GunLayerManager::ShowLayer(GunConsts::Layer layer, engine::Transform* parent) {
    std::string_view name = GunConsts::LayerName(layer);
    if (name.empty()) return nullptr;
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Layers/" + std::string(name));
    if (!tmpl) return nullptr;
    // Owns the object until Attach takes it, so each earlier return destroys the copy just built.
    std::unique_ptr<engine::GameObject> built;
    try {
        built = tmpl->Build();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GunLayerManager: ") + e.what());
        return nullptr;
    }
    auto* base = built->GetComponent<LayerBase>();
    if (!base) return nullptr;
    base->mLayer = layer;
    // Stays null when the canvas is not found or a child layer gets no parent; the layer is then
    // still attached, at the scene root.
    engine::Transform* where = nullptr;
    switch (base->mOpenMode) {
        case eLayerOpen::PopUp:
            where = FindTransform("Canvas_High");
            break;
        case eLayerOpen::Second:
            where = FindTransform("Canvas/SafeArea");
            break;
        case eLayerOpen::Normal: {
            // The mode is known only after building, so a re-show also builds a copy, which is
            // dropped on return. An entry whose layer was destroyed is empty; it falls through and
            // is overwritten below.
            auto it = normalLayers.find(layer);
            if (it != normalLayers.end() && it->second) {
                LayerBase* live = it->second.get();
                live->gameObject()->SetActive(true);
                return live;
            }
            where = FindTransform("Canvas/SafeArea");
            break;
        }
        default:
            where = parent;
            // Settings open as a tab page with a parent, or by themselves with none; by themselves
            // they belong on the main canvas like any page, not at the scene root.
            if (!where && layer == GunConsts::Layer::GunSetLayer) where = FindTransform("Canvas/SafeArea");
            break;
    }
    // Read before Attach, because the layer may be gone once Attach returns; the reference below
    // detects that, where the raw pointer would dangle.
    bool normal = base->mOpenMode == eLayerOpen::Normal;
    engine::Ref<LayerBase> created(base);
    engine::GameObject::Attach(std::move(built), where, false);
    if (!created) return nullptr;
    if (normal) normalLayers[layer] = created;
    return created.get();
}

float GunLayerManager::width() {
    // Zero means not read yet. Without a scaler the result stays 0 and the next call tries again.
    if (width_ == 0) {
        if (auto* s = canvasScaler()) width_ = s->referenceResolution.x;
    }
    return width_;
}

float GunLayerManager::height() {
    // The main canvas's column (engine/ui/WindowLayout.h) stretched to the reference width: it
    // follows the window through resizes, so a play started after one fits the road to it.
    if (auto* c = canvas(); c && c->rectTransform() && width() != 0) {
        // Worked out on every call and never stored: a 540 by 960 column at reference width 1080
        // gives 1080 * 960 / 540 = 1920.
        const engine::Vec2 column = c->rectTransform()->size();
        if (column.x > 0 && column.y > 0) return width() * column.y / column.x;
    }
    // Unlike the column's figure, this fallback is kept once computed and does not follow later
    // resizes.
    if (height_ == 0 && width() != 0) {
        height_ = width() * static_cast<float>(engine::Screen::height()) /
                  static_cast<float>(engine::Screen::width());
    }
    return height_;
}

engine::Canvas* GunLayerManager::canvas() {
    return Cached(s_canvas, "Canvas");
}
engine::Canvas* GunLayerManager::highCanvas() {
    return Cached(s_highCanvas, "Canvas_High");
}
engine::CanvasScaler* GunLayerManager::canvasScaler() {
    return Cached(s_scaler, "Canvas");
}
engine::GraphicRaycaster* GunLayerManager::graphicRaycaster() {
    return Cached(s_raycaster, "Canvas");
}

engine::Camera* GunLayerManager::uiCamera() {
    if (!s_uiCamera) {
        if (auto* c = canvas()) s_uiCamera = engine::Ref<engine::Camera>(c->worldCamera());
    }
    return s_uiCamera.get();
}

engine::GameObject* GunLayerManager::prefCamera() {
    if (!s_prefCamera) s_prefCamera = engine::Ref<engine::GameObject>(engine::GameObject::Find("PrefCamera"));
    return s_prefCamera.get();
}

void GunLayerManager::SetOperationsState(bool isEnable) {
    if (auto* r = graphicRaycaster()) r->SetEnabled(isEnable);
}

void GunLayerManager::layerShowAni(engine::Transform* aniTrans) {
    if (!aniTrans) return;
    // Set at once, before the sequence runs, so the panel does not show at full size first.
    aniTrans->SetLocalScale({0, 0, 0});
    auto seq = engine::DOTweenSequence();
    seq->SetTarget(aniTrans);
    seq->Append(engine::DOScale(aniTrans, 1.1f, 0.3f));
    seq->Append(engine::DOScale(aniTrans, 1.f, 0.1f));
}

void GunLayerManager::layerCloseAni(engine::Transform* aniTrans, std::function<void()> callback) {
    // With no transform the callback is not run either.
    if (!aniTrans) return;
    auto seq = engine::DOTweenSequence();
    seq->SetTarget(aniTrans);
    seq->Append(engine::DOScale(aniTrans, 1.2f, 0.1f));
    seq->Append(engine::DOScale(aniTrans, 0.f, 0.2f));
    seq->OnComplete(std::move(callback));
}

// Initialising this constant registers the reset. Zeroing the sizes makes the next width() and
// height() read them afresh.
const bool GunLayerManager::kStaticReset = engine::OnStaticReset([] {
    normalLayers.clear();
    curShowLayer = GunConsts::Layer::GunMainLayer;
    childLayer = GunConsts::Layer::UISongLayer;
    curLastLayer = GunConsts::Layer::GunMainLayer;
    width_ = height_ = 0;
});
