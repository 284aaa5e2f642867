/*
 * Runs the game frame by frame and owns what lives in it: two scenes, the flat list of awake
 * components and the running coroutines. Step advances the clocks, then goes through hooks, Start,
 * Update, routines and LateUpdate in a fixed order, with queued destruction before audio and
 * rendering. Callbacks may create or destroy things in the middle of a walk, so components and
 * routines are visited by index, removed entries are nulled or flagged and compacted later, and
 * destroyed objects wait in graveyard_ until the outermost EnterScope/LeaveScope pair closes.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lockstep.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace engine {

Engine& Engine::Instance() {
    static Engine* engine = new Engine;  // never destroyed: statics that outlive main may still call in
    return *engine;
}

Engine::Engine()
    : active_(std::make_unique<Scene>("Main")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    OnStaticReset([this] {
        Time::Reset();
        paused_ = false;
        focused_ = true;
    });
}

void Engine::LogException(const Component* c, const char* what, const std::exception_ptr& e) {
    std::string msg;
    // An exception_ptr can only be looked into by throwing it again, so the message is recovered
    // through a local catch.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        msg = ex.what();
    } catch (...) {
        msg = "unknown exception";
    }
    std::string where = c ? c->Describe() : std::string("<ownerless>");
    Log::Error("Exception in " + where + " during " + what + ": " + msg);
}

void Engine::LeaveScope() {
    // Only the outermost scope frees memory. While the graveyard empties, depth_ is back at 1, so
    // a scope opened by a destructor goes 1, 2, 1 and never reaches the zero that would clear the
    // vector a second time.
    if (--depth_ == 0 && !graveyard_.empty()) {
        ++depth_;  // destructors below must not re-enter this path
        graveyard_.clear();
        --depth_;
    }
}

// ---- frame --------------------------------------------------------------------------------

void Engine::Step(float dt) {
    // A frame inside a frame would run its lists while the outer frame walks them.
    ENGINE_ASSERT(!stepping_, "Engine::Step called from inside a frame");
    if (stepping_) return;
    ENGINE_ASSERT(dt == dt, "Engine::Step with a NaN delta would stop game time for good");
    // Every comparison with NaN is false, so this negated test turns NaN into 0 along with
    // negative deltas.
    if (!(dt >= 0)) dt = 0;
    stepping_ = true;
    if (stepObserver_) stepObserver_(true);
    // This scope spans the whole frame: whatever is destroyed by a hook or callback below keeps
    // its memory until the LeaveScope after the Render hooks.
    EnterScope();
    Time::frameCount_ += 1;
    Time::unscaledDeltaTime_ = dt;
    // The scale is read once, before any callback, so changing it during a frame affects game time
    // from the next one. With dt 0.02 and scale 0.5, time_ gains 0.01 while unscaledTime_ gains
    // 0.02.
    Time::deltaTime_ = dt * Time::timeScale_;
    Time::time_ += Time::deltaTime_;
    Time::unscaledTime_ += dt;
    Time::realtime_ += dt;
    // A stepped run's wall clock moves with its frames, so whatever waits on it waits the same.
    if (Lockstep::enabled() && Clock::IsFake()) Clock::Advance(dt);

    RunHooks(FrameStage::Input);
    RunHooks(FrameStage::Network);
    RunStarts();
    RunUpdates(false);
    RunRoutines(false);
    RunHooks(FrameStage::Animation);
    RunUpdates(true);
    RunRoutines(true);
    // Placed after the last component callbacks and before the audio and render hooks, so an
    // object queued for destruction during this frame is gone before it would be drawn.
    FlushDestroys();
    RunHooks(FrameStage::AudioClock);
    RunHooks(FrameStage::Render);
    LeaveScope();

    // Nulls are squeezed out only here, when no frame walk holds an index. Each slot_ must follow
    // its component: [A, null, B] becomes [A, B] and B's slot goes from 2 to 1, otherwise
    // Unregister would no longer find it.
    if (behavioursDirty_) {
        std::erase(behaviours_, nullptr);
        for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = static_cast<int>(i);
        behavioursDirty_ = false;
    }
    stepping_ = false;
    if (stepObserver_) stepObserver_(false);
}

int Engine::AddHook(FrameStage stage, std::string name, std::function<void()> fn) {
    auto& list = hooks_[static_cast<int>(stage)];
    auto h = std::make_unique<Hook>();
    h->id = nextHookId_++;
    h->name = std::move(name);
    h->fn = std::move(fn);
    list.push_back(std::move(h));
    return list.back()->id;
}

void Engine::RemoveHook(int id) {
    for (auto& list : hooks_) {
        for (auto& h : list) {
            // The entry stays in place with an empty function, because erasing it could shift the
            // list while RunHooks is walking it.
            if (h && h->id == id) h->fn = nullptr;  // compacted after the next run of its stage
        }
    }
}

void Engine::RunHooks(FrameStage stage) {
    auto& list = hooks_[static_cast<int>(stage)];
    // Hooks added by a hook of the same stage first run the next time the stage does. The Hook
    // objects are held by pointer, so they stay put when the list grows.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Hook* h = list[i].get();
        if (!h->fn) continue;
        try {
            h->fn();
        } catch (const std::exception& e) {
            Log::Error("Exception in frame hook " + h->name + ": " + e.what());
        } catch (...) {
            Log::Error("Exception in frame hook " + h->name);
        }
    }
    std::erase_if(list, [](const std::unique_ptr<Hook>& h) { return !h->fn; });
}

void Engine::Register(Component* c) {
    // slot_ remembers the index in behaviours_, which lets Unregister clear the entry without a
    // search.
    c->slot_ = static_cast<int>(behaviours_.size());
    behaviours_.push_back(c);
}

void Engine::Unregister(Component* c) {
    // The entry must still point back at c; a repeated call finds slot_ at -1 and changes nothing.
    if (c->slot_ >= 0 && c->slot_ < static_cast<int>(behaviours_.size()) && behaviours_[c->slot_] == c) {
        behaviours_[c->slot_] = nullptr;
        behavioursDirty_ = true;
    }
    c->slot_ = -1;
}

void Engine::QueueStart(Component* c) { pendingStart_.emplace_back(c); }

void Engine::RunStarts() {
    startBatch_.clear();
    // Swapping first means that components queued by a Start callback land in the fresh
    // pendingStart_ and wait for the next frame.
    std::swap(startBatch_, pendingStart_);
    for (auto& ref : startBatch_) {
        Component* c = ref.get();
        if (!c || c->started_ || c->destroyCalled_) continue;
        if (!c->enableCalled_) {
            pendingStart_.push_back(ref);  // starts once it is first enabled
            continue;
        }
        // Set before the call, so a Start that throws is not retried and the component still
        // receives updates afterwards.
        c->started_ = true;
        try { c->Start(); } catch (...) { LogException(c, "Start", std::current_exception()); }
    }
}

void Engine::RunUpdates(bool late) {
    // New components land at the end and are not visited this frame; destroyed ones leave a null.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        // A component created during Update is inside the range of the LateUpdate pass, but it is
        // skipped there because its Start has not run yet.
        if (!c || !c->started_ || !c->enableCalled_) continue;
        try {
            if (late) c->LateUpdate();
            else c->Update();
        } catch (...) {
            LogException(c, late ? "LateUpdate" : "Update", std::current_exception());
        }
    }
}

void Engine::SetApplicationPaused(bool paused) {
    paused_ = paused;
    EnterScope();
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        // Unlike Update, this broadcast also reaches enabled components that have not had their
        // Start yet.
        if (!c || !c->enableCalled_) continue;
        try { c->OnApplicationPause(paused); } catch (...) {
            LogException(c, "OnApplicationPause", std::current_exception());
        }
    }
    LeaveScope();
}

void Engine::SetApplicationFocus(bool focused) {
    focused_ = focused;
    EnterScope();
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c || !c->enableCalled_) continue;
        try { c->OnApplicationFocus(focused); } catch (...) {
            LogException(c, "OnApplicationFocus", std::current_exception());
        }
    }
    LeaveScope();
}

// ---- scenes -------------------------------------------------------------------------------

Scene& Engine::ActiveScene() { return *active_; }
Scene& Engine::PersistentScene() { return *persistent_; }
std::array<Scene*, 2> Engine::Scenes() { return {active_.get(), persistent_.get()}; }

void Engine::MarkPersistent(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    // Objects already persistent, and detached trees with no scene, are left alone. The move
    // changes only the owner; active flags stay as they are and no callbacks run.
    if (root->scene_ != active_.get()) return;
    auto self = root->DetachFromOwner();
    root->AttachTo(nullptr, persistent_.get(), std::move(self));
}

void Engine::ResetActiveScene(std::string name) {
    // The Scene object itself is kept, so pointers to it stay valid. Roots are taken from the back
    // until none remain, which also removes roots that OnDestroy callbacks create.
    EnterScope();
    while (!active_->roots_.empty()) DestroyGameObjectNow(active_->roots_.back().get());
    active_->name_ = std::move(name);
    LeaveScope();
}

void Engine::Shutdown() {
    EnterScope();
    for (Scene* s : {active_.get(), persistent_.get()}) {
        while (!s->roots_.empty()) DestroyGameObjectNow(s->roots_.back().get());
    }
    // Routines of the components destroyed above have been stopped by then; this loop destroys the
    // frames of those left over, such as ownerless ones. Hooks stay registered.
    for (auto& r : routines_) {
        if (!r.finished && r.handle) r.handle.destroy();
        r.finished = true;
    }
    routines_.clear();
    pendingDestroy_.clear();
    pendingStart_.clear();
    quitRequested_ = false;
    LeaveScope();
}

// ---- destruction --------------------------------------------------------------------------

void Engine::FlushDestroys() {
    while (!pendingDestroy_.empty()) {
        destroyBatch_.clear();
        // OnDestroy may queue more objects; they go into the emptied pendingDestroy_ and the outer
        // loop handles them in the same frame.
        std::swap(destroyBatch_, pendingDestroy_);
        for (auto& ref : destroyBatch_) {
            // If a parent and its child are both queued and the parent comes first, the child's
            // reference already reads null here.
            if (Object* o = ref.get()) DestroyNow(o);
        }
    }
}

void Engine::DestroyNow(Object* object) {
    EnterScope();
    if (auto* go = dynamic_cast<GameObject*>(object)) DestroyGameObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object)) DestroyComponentNow(c);
    LeaveScope();
}

namespace {
void CollectSubtree(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (int i = 0; i < g->childCount(); ++i) CollectSubtree(g->child(i), out);
}
}  // namespace

// Goes in three steps: deactivate the subtree so every OnDisable comes before the first OnDestroy,
// call OnDestroy on a snapshot of its components, then detach the object and park it in the
// graveyard. destroying_ stops a callback from starting this again on the same object.
void Engine::DestroyGameObjectNow(GameObject* go) {
    if (go->destroying_) return;
    go->destroying_ = true;
    EnterScope();
    Ref<GameObject> self(go);
    if (go->activeInHierarchy_) {
        go->RecomputeActive(false);
        go->Refresh();
    }
    std::vector<GameObject*> all;
    if (self) CollectSubtree(go, all);
    std::vector<Ref<Component>> comps;
    for (GameObject* g : all) {
        for (auto& c : g->components_) comps.emplace_back(c.get());
    }
    for (auto& rc : comps) {
        Component* c = rc.get();
        if (!c || c->destroyCalled_) continue;
        c->destroyCalled_ = true;
        StopRoutinesOf(c);
        // A component that was never active had no Awake, so it gets no OnDestroy either.
        if (c->awoken_) {
            try { c->OnDestroy(); } catch (...) { LogException(c, "OnDestroy", std::current_exception()); }
        }
        if (rc) Unregister(c);
    }
    if (self) {
        all.clear();
        // Collected anew because OnDestroy callbacks may have added or removed children, leaving
        // stale pointers in the first list.
        CollectSubtree(go, all);
        for (GameObject* g : all) {
            // From here references to the subtree read null, although the memory lasts until the
            // outermost scope ends.
            for (auto& c : g->components_) c->alive_.reset();
            g->alive_.reset();
        }
        std::unique_ptr<GameObject> owned = go->DetachFromOwner();
        if (owned) graveyard_.push_back(std::move(owned));
    }
    LeaveScope();
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyCalled_) return;
    const bool transform = dynamic_cast<Transform*>(c) != nullptr;
    ENGINE_ASSERT(!transform, "a Transform destroyed without its object; destroy the object instead");
    if (transform) {
        Log::Error("Cannot destroy the Transform of " + c->gameObject()->Path() + "; destroy the object instead");
        return;
    }
    EnterScope();
    Ref<Component> alive(c);
    if (c->enableCalled_) {
        // Cleared before the callback. If OnDisable destroys this same component, the nested call
        // skips OnDisable and does the rest, and the alive checks below then find nothing left to
        // do.
        c->enableCalled_ = false;
        try { c->OnDisable(); } catch (...) { LogException(c, "OnDisable", std::current_exception()); }
    }
    if (alive) {
        c->destroyCalled_ = true;
        StopRoutinesOf(c);
        if (c->awoken_) {
            try { c->OnDestroy(); } catch (...) { LogException(c, "OnDestroy", std::current_exception()); }
        }
    }
    if (alive) {
        Unregister(c);
        c->alive_.reset();
        auto& list = c->gameObject_->components_;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == c) {
                // Parked rather than freed, since the call may have come from one of the
                // component's own methods, which still has to return.
                graveyard_.push_back(std::move(*it));
                list.erase(it);
                break;
            }
        }
    }
    LeaveScope();
}

// ---- routines -----------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Routine routine, Component* owner) {
    if (owner && (!owner->gameObject() || !owner->gameObject()->activeInHierarchy())) {
        Log::Error("Routine not started: " + owner->Describe() + " is inactive");
        return {};
    }
    // From here the engine owns the coroutine frame and FinishEntry or Shutdown destroys it.
    detail::RoutineHandle h = routine.Release();
    ENGINE_ASSERT(h, "StartRoutine of a routine already started or moved from");
    if (!h) return {};
    uint64_t id = nextRoutineId_++;
    h.promise().id = id;
    RoutineEntry e;
    e.handle = h;
    e.owner = Ref<Component>(owner);
    e.hasOwner = owner != nullptr;
    e.id = id;
    routines_.push_back(std::move(e));
    // The routine runs up to its first wait before StartRoutine returns, so the returned id may
    // belong to a routine that has already finished.
    ResumeEntry(routines_.size() - 1);
    return RoutineId{id};
}

bool Engine::StartChild(detail::RoutineHandle child, detail::RoutineHandle parent) {
    uint64_t parentId = parent.promise().id;
    RoutineEntry e;
    for (auto& r : routines_) {
        if (r.id == parentId) {
            // The child takes over the parent's owner, so deactivating or destroying that
            // component stops both.
            e.owner = r.owner;
            e.hasOwner = r.hasOwner;
            break;
        }
    }
    uint64_t id = nextRoutineId_++;
    child.promise().id = id;
    child.promise().parentId = parentId;
    e.handle = child;
    e.id = id;
    parent.promise().wait = WaitState{};
    // Must be set before the child runs: FinishEntry releases only a parent whose wait is Child,
    // and WaitSatisfied keeps such a parent asleep.
    parent.promise().wait.kind = WaitKind::Child;
    routines_.push_back(std::move(e));
    size_t index = routines_.size() - 1;
    ResumeEntry(index);
    // Finished at once: the parent carries on without suspending.
    if (routines_[index].finished) {
        parent.promise().wait.kind = WaitKind::None;
        return false;
    }
    return true;
}

void Engine::ResumeEntry(size_t index) {
    detail::RoutineHandle h = routines_[index].handle;
    uint64_t id = routines_[index].id;
    // While an id is on this stack its frame is executing, so StopRoutine only flags it and the
    // check after the resume finishes it.
    runningStack_.push_back(id);
    EnterScope();
    h.promise().wait = WaitState{};
    h.resume();
    LeaveScope();
    runningStack_.pop_back();
    // The vector may have grown while the routine ran; find the entry again by index.
    RoutineEntry& e = routines_[index];
    if (e.finished) return;
    if (h.done() || e.stopRequested) FinishEntry(index);
}

void Engine::FinishEntry(size_t index) {
    RoutineEntry& e = routines_[index];
    if (e.finished) return;
    e.finished = true;
    detail::RoutineHandle h = e.handle;
    if (h.promise().error) LogException(e.owner.get(), "a routine", h.promise().error);
    // The promise lives inside the coroutine frame, so everything needed from it is read before
    // destroy.
    uint64_t parentId = h.promise().parentId;
    bool completed = h.done() && !e.stopRequested;
    h.destroy();
    e.handle = {};
    if (parentId && completed) {
        for (auto& p : routines_) {
            if (p.id == parentId && !p.finished && p.handle && p.handle.promise().wait.kind == WaitKind::Child) {
                // The parent was added before its child, so this pass has already gone by it. It
                // resumes in the next pass, which may be the end-of-frame pass of the same frame.
                p.handle.promise().wait.kind = WaitKind::None;
            }
        }
    }
}

void Engine::StopRoutine(RoutineId rid) {
    if (!rid) return;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        if (e.id != rid.value || e.finished) continue;
        // Children go with their parent.
        for (size_t k = 0; k < routines_.size(); ++k) {
            if (!routines_[k].finished && routines_[k].handle && routines_[k].handle.promise().parentId == rid.value) {
                StopRoutine(RoutineId{routines_[k].id});
            }
        }
        // Looked up again by index, because destroying child frames runs destructors that may
        // start routines and move the vector.
        RoutineEntry& again = routines_[i];
        if (std::find(runningStack_.begin(), runningStack_.end(), rid.value) != runningStack_.end()) {
            again.stopRequested = true;  // finished when its current resume returns
        } else {
            again.stopRequested = true;
            FinishEntry(i);
        }
        return;
    }
}

void Engine::StopRoutinesOf(const Component* owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        if (e.finished || !e.hasOwner) continue;
        Component* o = e.owner.get();
        // A null here means the owner has died, as ownerless entries were skipped above; those
        // routines are stopped as well.
        if (o == owner || o == nullptr) StopRoutine(RoutineId{e.id});
    }
}

int Engine::routineCount() const {
    int n = 0;
    for (auto& r : routines_) n += r.finished ? 0 : 1;
    return n;
}

bool Engine::WaitSatisfied(const WaitState& w, bool eof) const {
    const int frame = Time::frameCount();
    switch (w.kind) {
        case WaitKind::None: return true;
        case WaitKind::EndOfFrame: return eof && frame > w.frame;
        case WaitKind::Child: return false;
        default: break;
    }
    // The remaining waits are served only in the pass after Update, and not before the frame
    // following w.frame.
    if (eof || frame <= w.frame) return false;
    switch (w.kind) {
        case WaitKind::Seconds: return Time::time() >= w.until;
        case WaitKind::RealSeconds: return Time::realtimeSinceStartup() >= w.until;
        // At least one frame always passes: with w.frame at 10, a count of 0 is ready in frame 11
        // and a count of 3 in frame 13.
        case WaitKind::Frames: return frame >= w.frame + std::max(1, w.frames);
        case WaitKind::Until: return !w.predicate || w.predicate();  // see Until
        default: return false;
    }
}

void Engine::RunRoutines(bool eof) {
    inEndOfFrame_ = eof;
    // Routines started during this pass have already run their first part, so they are not visited
    // until the next one.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].finished) continue;
        if (routines_[i].hasOwner) {
            Component* o = routines_[i].owner.get();
            if (!o || !o->gameObject()->activeInHierarchy()) {
                StopRoutine(RoutineId{routines_[i].id});
                continue;
            }
        }
        bool ready = false;
        try {
            ready = WaitSatisfied(routines_[i].handle.promise().wait, eof);
        } catch (...) {
            LogException(routines_[i].owner.get(), "a routine's wait condition", std::current_exception());
            // A condition that throws ends its routine, otherwise it would be evaluated and logged
            // again every frame.
            StopRoutine(RoutineId{routines_[i].id});
            continue;
        }
        if (ready) ResumeEntry(i);
    }
    inEndOfFrame_ = false;
    // ResumeEntry holds indexes across a resume, so entries are erased only when no routine is
    // executing.
    if (runningStack_.empty()) std::erase_if(routines_, [](const RoutineEntry& e) { return e.finished; });
}

}  // namespace engine
