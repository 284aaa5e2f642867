/*
 * Keeps at most one quit question open through s_instance: Awake sets it, Show returns it while it
 * lives, and OnDestroy clears it. The buttons are wired in Awake, so a copy made by Show needs no
 * further setup.
 */
#include "game/ui/GunQuitLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunQuitLayer);

GunQuitLayer* GunQuitLayer::Show() {
    if (s_instance) return s_instance.get();
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Layers/GunQuitLayer");
    if (!high || !tmpl) {
        engine::Log::Error("GunQuitLayer: no Canvas_High or template to ask on");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(tmpl, high->transform());
    // Null also when the template's root carries no GunQuitLayer component.
    return go ? go->GetComponent<GunQuitLayer>() : nullptr;
}

void GunQuitLayer::Awake() {
    LayerBase::Awake();
    s_instance = engine::Ref(this);
    btn_quit = FindChild<engine::Button>("panel/btn_quit");
    btn_cancel = FindChild<engine::Button>("panel/btn_cancel");
    btn_quit->onClick.AddListener([] { engine::Engine::Instance().RequestQuit(); });
    btn_cancel->onClick.AddListener([this] { Close(); });
    if (engine::GameObject* panel = FindChild<engine::GameObject>("panel"))
        GunLayerManager::layerShowAni(panel->transform());
}

void GunQuitLayer::Close() {
    engine::Destroy(gameObject());
}

void GunQuitLayer::OnDestroy() {
    // Clears the reference only if it still names this object, so the end of an older copy cannot
    // wipe out a newer one.
    if (s_instance.get() == this) s_instance.reset();
    LayerBase::OnDestroy();
}
