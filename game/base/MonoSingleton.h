// The single-instance base for components that live on a persistent scene object (the timer
// service, the resource facade, the language table, the review prompt). `Instance()` finds a live
// one in the loaded scenes or creates "<Type>(Singleton) "; a second copy created later (say by a
// template that also carries T) destroys itself at once. `Init()` runs once per start of the game
// (the process, or until the static state is reset: engine/core/StaticState.h), not once per
// instance: a replacement created after the first was destroyed is not initialised again.
// Derived classes put their creation work in OnAwake (it runs only on the surviving instance)
// and their clean-up in OnBeforeDestroy.
// Main thread only.
#pragma once
#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"

template <class T>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        std::lock_guard lock(_lock);
        Register();
        if (!_instance) {
            _instance = engine::Ref<T>(engine::FindObjectOfType<T>());
            if (!_instance) {
                _isInitialized = false;
                engine::GameObject* go = engine::GameObject::Create("Singleton");
                T* t = go->AddComponent<T>();
                _instance = engine::Ref<T>(t);
                go->SetName(t->TypeName() + "(Singleton) ");
                engine::Engine::Instance().MarkPersistent(go);
            }
            if (!_isInitialized) {
                _isInitialized = true;
                _instance->Init();
            }
        }
        return _instance.get();
    }
    // True when a live instance exists, without creating one.
    static bool Exists() { return static_cast<bool>(_instance); }

    virtual void Init() {}

protected:
    virtual void OnAwake() {}

    void Awake() final {
        {
            std::lock_guard lock(_lock);
            Register();
            if (!_instance) {
                _instance = engine::Ref<T>(static_cast<T*>(this));
            } else if (_instance.get() != this) {
                engine::DestroyImmediate(this);
                return;
            }
            if (!_isInitialized) {
                engine::Engine::Instance().MarkPersistent(transform()->root()->gameObject());
                _isInitialized = true;
                _instance->Init();
            }
        }
        OnAwake();
    }

    // Derived classes clean up in OnBeforeDestroy; the base clears the instance after it.
    virtual void OnBeforeDestroy() {}
    void OnDestroy() final {
        OnBeforeDestroy();
        std::lock_guard lock(_lock);
        if (_instance.get() == this) _instance.reset();
    }

private:
    static void Register() {
        [[maybe_unused]] static const bool registered = engine::OnStaticReset([] {
            std::lock_guard lock(_lock);
            _isInitialized = false;
        });
    }

    static inline engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;  // Init may reach Instance again
    static inline bool _isInitialized = false;
};
