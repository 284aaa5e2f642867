/*
 * Marks its object persistent on waking, so that scene changes from then on spare it.
 */
#include "game/boot/NoDestroyComponent.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

ENGINE_COMPONENT(NoDestroyComponent);

void NoDestroyComponent::Awake() {
    engine::Engine::Instance().MarkPersistent(gameObject());
}
