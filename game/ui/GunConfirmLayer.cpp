/*
 * Shows one yes-or-no question at a time and runs the callback that matches the answer. Ask
 * cancels a question still open, instantiates the layer under Canvas_High and fills in its texts
 * and callbacks; the buttons wired in Awake then lead to Confirm or Cancel. Both go through Close,
 * and s_instance tracks the layer currently open.
 */
#include "game/ui/GunConfirmLayer.h"

#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunConfirmLayer);

GunConfirmLayer* GunConfirmLayer::Ask(const std::string& question, const std::string& confirm,
                                      std::function<void()> onConfirm, std::function<void()> onCancel) {
    // The older question's cancel callback runs here, before the new layer exists.
    if (GunConfirmLayer* open = s_instance.get()) open->Cancel();
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Layers/GunConfirmLayer");
    // On this path neither callback is run; the caller learns that nothing was asked only from the
    // null result.
    if (!high || !tmpl) {
        engine::Log::Error("GunConfirmLayer: no Canvas_High or template to ask on");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(tmpl, high->transform());
    auto* layer = go ? go->GetComponent<GunConfirmLayer>() : nullptr;
    if (!layer) return nullptr;
    // The text fields are found in Awake, so this relies on Awake having run by the time
    // Instantiate returns.
    layer->txt_question->text = question;
    layer->txt_confirm->text = confirm;
    layer->onConfirm_ = std::move(onConfirm);
    layer->onCancel_ = std::move(onCancel);
    return layer;
}

void GunConfirmLayer::Awake() {
    LayerBase::Awake();
    s_instance = engine::Ref(this);
    txt_question = FindChild<engine::Text>("panel/question");
    txt_confirm = FindChild<engine::Text>("panel/btn_ok/label");
    btn_ok = FindChild<engine::Button>("panel/btn_ok");
    btn_cancel = FindChild<engine::Button>("panel/btn_cancel");
    btn_ok->onClick.AddListener([this] { Confirm(); });
    btn_cancel->onClick.AddListener([this] { Cancel(); });
    if (engine::GameObject* panel = FindChild<engine::GameObject>("panel"))
        GunLayerManager::layerShowAni(panel->transform());
}

void GunConfirmLayer::Confirm() {
    if (answered_) return;
    // Set before anything else, so a second click or a call made from the callback cannot answer
    // again.
    answered_ = true;
    // The callback is moved out and the layer closed before it runs, so it can call Ask itself
    // without finding this question still registered.
    auto act = std::move(onConfirm_);
    Close();
    if (act) act();
}

void GunConfirmLayer::Cancel() {
    if (answered_) return;
    answered_ = true;
    auto back = std::move(onCancel_);
    Close();
    if (back) back();
}

void GunConfirmLayer::Close() {
    if (s_instance.get() == this) s_instance.reset();
    engine::Destroy(gameObject());
}

void GunConfirmLayer::OnDestroy() {
    // A layer destroyed without an answer runs neither callback. The comparison leaves s_instance
    // alone when a newer layer already holds it.
    if (s_instance.get() == this) s_instance.reset();
    LayerBase::OnDestroy();
}
