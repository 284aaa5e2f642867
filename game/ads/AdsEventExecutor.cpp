/*
 * Moves work from any thread to the main thread through a queue that is static rather than part of
 * the component. Actions queued before the component exists, or after it is gone, therefore stay
 * in the queue until an instance updates.
 */
#include "game/ads/AdsEventExecutor.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"

ENGINE_COMPONENT(AdsEventExecutor);

void AdsEventExecutor::Initialize() {
    if (instance) return;
    engine::GameObject* go = engine::GameObject::Create("AdsEventExecutor");
    instance = go->AddComponent<AdsEventExecutor>();
    engine::Engine::Instance().MarkPersistent(go);
}

void AdsEventExecutor::ExecuteInUpdate(std::function<void()> action) {
    std::lock_guard guard(lock_);
    adEventsQueue.push_back(std::move(action));
    adEventsQueueEmpty = false;
}

size_t AdsEventExecutor::Pending() {
    std::lock_guard guard(lock_);
    return adEventsQueue.size();
}

void AdsEventExecutor::Awake() {
    if (!instance) instance = this;
}

void AdsEventExecutor::Update() {
    if (adEventsQueueEmpty) return;
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard guard(lock_);
        actions.swap(adEventsQueue);
        // Set under the same lock as the swap: an action queued afterwards turns the flag back to
        // false and runs next frame. Set after unlocking, it could hide such an action.
        adEventsQueueEmpty = true;
    }
    // An action may queue more work (revenue is re-queued by the adapter); that waits a frame.
    for (auto& action : actions) {
        if (!action) continue;
        // Caught per action, so one that fails this way does not keep the rest of the batch from
        // running.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[AdManager] ad event failed: ") + e.what());
        }
    }
}

void AdsEventExecutor::OnDisable() {
    if (instance == this) instance = nullptr;
}

void AdsEventExecutor::OnDestroy() {
    if (instance == this) instance = nullptr;
}

const bool AdsEventExecutor::kStaticReset = engine::OnStaticReset([] {
    std::lock_guard lock(lock_);
    adEventsQueue.clear();
    adEventsQueueEmpty = true;
});
