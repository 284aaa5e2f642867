#include "game/boot/InitComponent.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/boot/StartUpHooks.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(InitComponent);

void InitComponent::Awake() {
    GunLayerManager::ShowLayer(GunConsts::Layer::GunLoadLayer);
    StartUpHooks::Run(StartUpHooks::Get().initAdRelay);
    s_instance = engine::Ref<InitComponent>(this);
}
