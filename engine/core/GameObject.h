// A named node of a scene: owns its Transform, its other components and its children, all
// through unique_ptr. Created by `GameObject::Create`, by instantiating a template, or detached
// (for building a tree before it enters a scene). Destroyed by `Destroy` at the end of the frame.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    // A new object at the root of the active scene, or under `parent`.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // A new object in no scene: nothing on it wakes until it is attached (Attach).
    static std::unique_ptr<GameObject> CreateDetached(std::string name);
    // Gives a detached tree a place: under `parent`, or at the root of the active scene. Wakes
    // the tree (Awake, OnEnable) when it is active there.
    static GameObject* Attach(std::unique_ptr<GameObject> detached, Transform* parent,
                              bool worldPositionStays = false);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    Scene* scene() const;
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null (after a debug-build stop) for an index outside 0..childCount()-1.
    GameObject* child(int index) const {
        const bool inside = index >= 0 && index < childCount();
        ENGINE_ASSERT(inside, "GameObject::child index outside the children");
        return inside ? children_[static_cast<size_t>(index)].get() : nullptr;
    }
    // Room for `count` more children than it has now, so pooled objects moved under it later (a
    // play's blocks and labels) never grow its list mid-play.
    void ReserveChildren(int count) {
        if (count > 0) children_.reserve(children_.size() + static_cast<size_t>(count));
    }
    // "Canvas/SafeArea" from a scene root, or a bare name anywhere; active objects only.
    static GameObject* Find(std::string_view pathOrName);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // "Canvas/SafeArea/GunMainLayer" from the scene root.
    std::string Path() const;
    // The template this object was instantiated from, for error messages ("" when built in code).
    const std::string& sourceTemplate() const { return sourceTemplate_; }
    void SetSourceTemplate(std::string path) { sourceTemplate_ = std::move(path); }
    // Opaque: the template node this object came from, so Instantiate can clone it.
    const void* sourceNode() const { return sourceNode_; }
    const std::shared_ptr<const void>& sourceOwner() const { return sourceOwner_; }
    void SetSource(std::shared_ptr<const void> owner, const void* node) {
        sourceOwner_ = std::move(owner);
        sourceNode_ = node;
    }

private:
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class Instantiator;

    explicit GameObject(std::string name);
    void RecomputeActive(bool parentActive);
    // Brings every component of the subtree in line with its active state, top down: Awake and
    // OnEnable where it became active, OnDisable (and stopped routines) where it did not.
    void Refresh();
    void RefreshComponent(Component* c);
    std::unique_ptr<GameObject> DetachFromOwner();
    void AttachTo(GameObject* parent, Scene* scene, std::unique_ptr<GameObject> self, int index = -1);
    bool InAnyScene() const;

    std::string name_;
    std::string tag_ = "Untagged";
    std::string sourceTemplate_;
    std::shared_ptr<const void> sourceOwner_;
    const void* sourceNode_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    Transform* transform_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots only
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// Destroys an object or a component at the end of the current frame (OnDisable and OnDestroy
// run then); Refs to it read as null from that moment.
void Destroy(Object* object);
inline void Destroy(GameObject* object) { Destroy(static_cast<Object*>(object)); }
// At once; for pools and tests.
void DestroyImmediate(Object* object);

}  // namespace engine

#define ENGINE_GAMEOBJECT_DEFINED
#if defined(ENGINE_COMPONENT_DEFINED) && defined(ENGINE_TRANSFORM_DEFINED)
#include "engine/core/HierarchyTemplates.h"
#endif
