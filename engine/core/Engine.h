// The frame loop. `Engine::Step(unscaledDt)` runs one frame, always in this order:
//   1. time   2. Input hooks   3. Network hooks   4. Start, then Update
//   5. routines waiting on seconds, frames or a condition   6. Animation hooks (tweens, animators)
//   7. LateUpdate   8. routines waiting for the end of the frame, then deferred destruction
//   9. AudioClock hooks, then Render hooks.
// Modules plug their per-frame work into the hooks; the engine never knows them by name.
// The app drives Step from real time, tests with fixed steps. One engine per process; main
// thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
class GameObject;
class Scene;
class Transform;

enum class FrameStage { Input, Network, Animation, AudioClock, Render, Count };

class Engine {
public:
    static Engine& Instance();

    void Step(float unscaledDeltaTime);

    // Hooks for engine modules; returns an id for RemoveHook. Hooks of one stage run in the order
    // they were added. An exception escaping a hook is logged and the frame goes on.
    int AddHook(FrameStage stage, std::string name, std::function<void()> fn);
    void RemoveHook(int id);
    // Told as every Step begins (true) and once it has ended (false), outside every hook: a
    // whole-run measurement (allocations per frame) brackets frames with it. One at a time;
    // null removes it.
    using StepObserver = void (*)(bool begin);
    void SetStepObserver(StepObserver observer) { stepObserver_ = observer; }

    Scene& ActiveScene();
    Scene& PersistentScene();
    // The active scene, then the persistent one (a frame walks them: no allocation).
    std::array<Scene*, 2> Scenes();
    // Moves the root of `object` into the persistent scene so it survives LoadScene.
    void MarkPersistent(GameObject* object);
    // Destroys everything in the active scene (at once, with callbacks) and starts a new one.
    void ResetActiveScene(std::string name);

    // Application focus and pause, as the platform reports them, broadcast to every component.
    void SetApplicationPaused(bool paused);
    void SetApplicationFocus(bool focused);
    bool applicationPaused() const { return paused_; }
    // Whether the window has the keyboard (true until the platform says otherwise).
    bool applicationFocused() const { return focused_; }
    // The game asks the app to end (the player confirmed quitting); the app's loop stops after
    // the frame. Shutdown clears it.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Routines with an owner stop when it is destroyed or deactivated; ownerless ones run to the end.
    RoutineId StartRoutine(Routine routine, Component* owner);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    int routineCount() const;
    // True while routines waiting for the end of the frame run.
    bool inEndOfFrame() const { return inEndOfFrame_; }

    // Destroys every scene and routine with their callbacks; the process may then exit cleanly.
    void Shutdown();

    // Logs an exception that escaped `what` ("Update") of `component`.
    static void LogException(const Component* component, const char* what, const std::exception_ptr& e);

private:
    friend class GameObject;
    friend class Component;
    friend class Routine;
    friend void Destroy(Object*);
    friend void DestroyImmediate(Object*);

    Engine();
    ~Engine() = delete;  // lives for the process; Shutdown releases what it holds

    struct RoutineEntry {
        detail::RoutineHandle handle;
        Ref<Component> owner;
        bool hasOwner = false;
        bool finished = false;
        bool stopRequested = false;
        uint64_t id = 0;
    };
    struct Hook {
        int id = 0;
        std::string name;
        std::function<void()> fn;
    };

    void RunHooks(FrameStage stage);
    void RunStarts();
    void RunUpdates(bool late);
    void RunRoutines(bool endOfFrame);
    bool WaitSatisfied(const WaitState& w, bool endOfFrame) const;
    void ResumeEntry(size_t index);
    void FinishEntry(size_t index);
    void CompactRoutines();
    void FlushDestroys();
    void DestroyNow(Object* object);
    void DestroyGameObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void Register(Component* c);
    void Unregister(Component* c);
    void QueueStart(Component* c);
    // Callbacks and hierarchy walks run inside a scope; memory of objects destroyed immediately
    // inside one is released when the outermost scope ends, so no walk sees it vanish.
    void EnterScope() { ++depth_; }
    void LeaveScope();
    bool StartChild(detail::RoutineHandle child, detail::RoutineHandle parent);

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<Component*> behaviours_;
    std::vector<Ref<Component>> pendingStart_, startBatch_;
    std::vector<Ref<Object>> pendingDestroy_, destroyBatch_;
    std::vector<std::unique_ptr<Object>> graveyard_;  // destroyed immediately during a walk
    std::vector<RoutineEntry> routines_;
    std::vector<std::unique_ptr<Hook>> hooks_[static_cast<int>(FrameStage::Count)];
    int nextHookId_ = 1;
    uint64_t nextRoutineId_ = 1;
    uint64_t runningRoutine_ = 0;
    int depth_ = 0;
    bool inEndOfFrame_ = false;
    std::vector<uint64_t> runningStack_;
    bool behavioursDirty_ = false;
    bool paused_ = false;
    bool focused_ = true;
    bool stepping_ = false;
    StepObserver stepObserver_ = nullptr;
    bool quitRequested_ = false;
};

}  // namespace engine
