// Runs ad-SDK callbacks on the main thread: any thread queues an action under one lock, and the
// executor's component drains the queue once per frame, running the actions outside the lock in
// the order they came. Lives on the persistent hidden object "AdsEventExecutor", created once by
// `Initialize` at start-up. ExecuteInUpdate / InvokeInUpdate: any thread; the rest: main thread.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"

class AdsEventExecutor : public engine::Component {
public:
    static inline AdsEventExecutor* instance = nullptr;

    static void Initialize();
    static bool IsActive() { return instance != nullptr; }
    static void ExecuteInUpdate(std::function<void()> action);
    // Queues the invocation of an event (a list of listeners) as it stands when the frame runs.
    static void InvokeInUpdate(const std::function<void()>& event) { ExecuteInUpdate(event); }

    // Actions waiting for the next frame (any thread).
    static size_t Pending();

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static inline std::mutex lock_;
    static inline std::vector<std::function<void()>> adEventsQueue;
    // Read without the lock every frame, so the empty check costs nothing while nothing is queued.
    static inline std::atomic<bool> adEventsQueueEmpty{true};
    static const bool kStaticReset;  // actions queued by a previous start of the game are dropped
};
