// The base of every behaviour attached to a GameObject. The engine calls the lifecycle hooks in
// its fixed frame order (see Engine.h); an exception escaping any hook is caught and logged with
// the object and component named. Owned by its GameObject. Main thread only.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Props;
class Collider2D;
class BoxCollider;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;

    // Behaviours can be switched off without deactivating their object. Transform ignores it.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // A child of this component's object by "a/b/c" path, and a component on it. A missing child
    // or component is a content error naming the template and the path.
    template <class T>
    T* FindChild(std::string_view path) const;
    // The same, but null when the child or component is absent (optional parts of a template).
    template <class T>
    T* TryFindChild(std::string_view path) const;

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // The registered type name ("GunGameUILayer"), or the demangled C++ name.
    std::string TypeName() const;
    // "Canvas/SafeArea/GunMainLayer (from Prefabs/Layers/GunMainLayer)" for error messages.
    std::string Describe() const;

protected:
    Component() = default;

    // Template settings of this component, applied once before Awake.
    virtual void Configure(const Props& props);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
    virtual void OnTriggerEnter(BoxCollider* /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

private:
    friend class GameObject;
    friend class Engine;
    friend class ComponentRegistry;
    friend class Instantiator;
    friend class ContactSystem;  // delivers trigger contacts

    Transform* FindDescendant(std::string_view path) const;
    [[noreturn]] void MissingChild(std::string_view path, const char* what) const;

    GameObject* gameObject_ = nullptr;
    const char* registeredName_ = nullptr;
    int slot_ = -1;              // index in the engine's behaviour list, -1 when not registered
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyCalled_ = false;
};

}  // namespace engine

#define ENGINE_COMPONENT_DEFINED
#include "engine/core/Transform.h"
#include "engine/core/GameObject.h"
#if defined(ENGINE_TRANSFORM_DEFINED) && defined(ENGINE_GAMEOBJECT_DEFINED)
#include "engine/core/HierarchyTemplates.h"
#endif
