// A scene: owns its root GameObjects. The engine keeps the active scene and a persistent one
// for objects that survive scene changes (MarkPersistent). Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& name() const { return name_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    // Null (after a debug-build stop) for an index outside 0..rootCount()-1.
    GameObject* root(int index) const {
        const bool inside = index >= 0 && index < rootCount();
        ENGINE_ASSERT(inside, "Scene::root index outside the roots");
        return inside ? roots_[static_cast<size_t>(index)].get() : nullptr;
    }
    GameObject* FindRoot(std::string_view name, bool includeInactive = false) const;
    // Visits every object, depth first, parents before children. `fn` may Destroy objects (at the
    // end of the frame) but not DestroyImmediate them: the walk would step on what it freed.
    void ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = true) const;
    // True while a ForEachObject walk of any scene is under way.
    static bool Walking() { return walks_ > 0; }

private:
    friend class GameObject;
    friend class Transform;
    friend class Engine;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    static inline int walks_ = 0;
};

// The first live, active component of type T in any loaded scene.
template <class T>
T* FindObjectOfType();

}  // namespace engine

#include "engine/core/Engine.h"

namespace engine {

template <class T>
T* FindObjectOfType() {
    T* found = nullptr;
    for (Scene* s : Engine::Instance().Scenes()) {
        s->ForEachObject(
            [&](GameObject& g) {
                if (!found && g.activeInHierarchy()) found = g.GetComponent<T>();
            },
            false);
        if (found) break;
    }
    return found;
}

}  // namespace engine
