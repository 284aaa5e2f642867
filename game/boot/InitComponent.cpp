/*
 * Shows the loading screen, then starts the ad event executor, and records itself as the live
 * instance last.
 */
#include "game/boot/InitComponent.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/ads/AdsEventExecutor.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(InitComponent);

void InitComponent::Awake() {
    GunLayerManager::ShowLayer(GunConsts::Layer::GunLoadLayer);
    AdsEventExecutor::Initialize();
    s_instance = engine::Ref<InitComponent>(this);
}
