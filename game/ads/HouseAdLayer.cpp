/*
 * Builds the layer from its template, wires its buttons and runs its countdown. Open needs Awake
 * to have found the children by the time Instantiate returns, and the caller sets the callbacks on
 * the layer it gets back. Update, the buttons and OnBack then drive those callbacks until Close
 * destroys the object.
 */
#include "game/ads/HouseAdLayer.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(HouseAdLayer);

HouseAdLayer* HouseAdLayer::Open(const std::string& title, float seconds) {
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Ads/HouseAdLayer");
    if (!high || !tmpl) {
        engine::Log::Error("[AdManager] no Canvas_High or house ad template to show an ad on");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(tmpl, high->transform());
    auto* layer = go ? go->GetComponent<HouseAdLayer>() : nullptr;
    if (!layer) return nullptr;
    layer->txt_Title->text = title;
    layer->remaining_ = seconds;
    // With zero or negative seconds the countdown starts out ended: Update returns at once,
    // onCountdownEnd is not called, and Close reports true.
    layer->done_ = seconds <= 0;
    layer->ShowRemaining();
    return layer;
}

void HouseAdLayer::Awake() {
    txt_Title = FindChild<engine::Text>("txt_Title");
    txt_Countdown = FindChild<engine::Text>("txt_Countdown");
    btn_Close = FindChild<engine::Button>("btn_Close");
    btn_Ad = FindChild<engine::Button>("btn_Ad");
    btn_Close->onClick.AddListener([this] { Close(); });
    btn_Ad->onClick.AddListener([this] {
        if (onClick) onClick();
    });
}

void HouseAdLayer::Update() {
    if (done_ || closed_) return;
    // The game's time scale is 0 under a full-screen ad; the player's wait is real time.
    remaining_ -= engine::Time::unscaledDeltaTime();
    if (remaining_ <= 0) {
        remaining_ = 0;
        done_ = true;
        if (onCountdownEnd) onCountdownEnd();
    }
    ShowRemaining();
}

void HouseAdLayer::ShowRemaining() {
    // Rounds up, so 2.1 seconds left shows 3 and 0.4 shows 1.
    txt_Countdown->text = done_ ? "" : std::to_string(static_cast<int>(std::ceil(remaining_)));
}

bool HouseAdLayer::OnBack() {
    if (btn_Close->IsInteractable()) Close();
    return true;
}

void HouseAdLayer::Close() {
    if (closed_) return;
    // Set before onClose runs, so a second Close from inside it returns early.
    closed_ = true;
    if (onClose) onClose(done_);
    engine::Destroy(gameObject());
}
