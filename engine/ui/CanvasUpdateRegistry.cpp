/*
 * Collects changed graphics in two queues and, when the render stage runs, empties both and calls
 * the listeners of those in the graphic queue. The layout queue is only emptied and calls no
 * listener. The first graphic queued installs the render hook, and all state sits in one
 * process-wide State.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

struct Listener {
    int id;
    // Does not keep the graphic alive: once it is destroyed this reads as null, which
    // PerformUpdate tests for.
    Ref<Graphic> element;
    CanvasUpdateRegistry::GeometryListener fn;
};

struct State {
    std::vector<Ref<Graphic>> graphic, layout;
    std::vector<Listener> listeners;
    // This frame's turn, kept so that a frame allocates nothing once their sizes are known.
    std::vector<Ref<Graphic>> rebuilding;
    std::vector<Listener> calling;
    int nextId = 1;
    bool hooked = false;
};

State& S() {
    static State s;
    return s;
}

// The queues are emptied where a canvas would rebuild: after LateUpdate, before drawing.
void EnsureHook() {
    if (S().hooked) return;
    S().hooked = true;
    Engine::Instance().AddHook(FrameStage::Render, "canvas rebuilds",
                               [] { CanvasUpdateRegistry::PerformUpdate(); });
}

void Queue(std::vector<Ref<Graphic>>& q, Graphic* element) {
    if (!element) return;
    EnsureHook();
    // A linear search, so the cost of queueing grows with the queue. The queues are checked
    // separately, and a graphic may wait in both.
    for (const auto& r : q)
        if (r.get() == element) return;
    q.emplace_back(element);
}

}  // namespace

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Graphic* element) {
    Queue(S().graphic, element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Graphic* element) {
    Queue(S().layout, element);
}

const std::vector<Ref<Graphic>>& CanvasUpdateRegistry::m_GraphicRebuildQueue() {
    return S().graphic;
}

const std::vector<Ref<Graphic>>& CanvasUpdateRegistry::m_LayoutRebuildQueue() {
    return S().layout;
}

int CanvasUpdateRegistry::AddGeometryListener(Graphic* element, GeometryListener listener) {
    // Ids start at 1 and count up, so 0 is free to mean no listener.
    const int id = S().nextId++;
    S().listeners.push_back({id, Ref<Graphic>(element), std::move(listener)});
    return id;
}

void CanvasUpdateRegistry::RemoveGeometryListener(int id) {
    auto& l = S().listeners;
    // An unknown id removes nothing.
    l.erase(std::remove_if(l.begin(), l.end(), [id](const Listener& x) { return x.id == id; }), l.end());
}

void CanvasUpdateRegistry::PerformUpdate() {
    State& s = S();
    s.layout.clear();
    // A listener may dirty graphics again (or add listeners): those wait for the next frame.
    std::vector<Ref<Graphic>>& rebuilt = s.rebuilding;
    rebuilt.clear();
    // After the swap the graphics being walked are apart from s.graphic, so a listener that queues
    // one does not disturb the loop. The two buffers trade places each run and keep their
    // capacity.
    rebuilt.swap(s.graphic);
    if (!rebuilt.empty()) {
        std::vector<Listener>& listeners = s.calling;
        // Listeners are called from a copy, since a call may add or remove entries in the real
        // list. One removed during the run can still be called until it ends. A listener must not
        // call PerformUpdate, which would refill the buffers being walked.
        listeners.assign(s.listeners.begin(), s.listeners.end());
        for (const auto& g : rebuilt) {
            // The graphic may have been destroyed after it was queued.
            if (!g) continue;
            for (const auto& l : listeners)
                if (l.element.get() == g.get()) l.fn(g.get());
        }
        rebuilt.clear();
    }
    // Runs even when nothing was rebuilt, so listeners of destroyed graphics go without a call to
    // RemoveGeometryListener.
    s.listeners.erase(
        std::remove_if(s.listeners.begin(), s.listeners.end(), [](const Listener& x) { return !x.element; }),
        s.listeners.end());
}

}  // namespace engine
