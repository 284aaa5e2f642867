// The base of everything that lives in a scene (game objects and components) and the weak handle
// `Ref<T>` that others hold on them: a Ref reads as null once its target has been destroyed.
// Main thread only.
#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/Assert.h"

namespace engine {

class Object;
void Destroy(Object* object);

class Object {
public:
    Object() : alive_(std::make_shared<char>(0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const std::shared_ptr<char>& AliveToken() const { return alive_; }
    // True once Destroy has been asked for; the object still exists until the end of the frame.
    bool IsDestroyRequested() const { return destroyRequested_; }

private:
    friend class Engine;
    friend class GameObject;
    friend void Destroy(Object*);
    std::shared_ptr<char> alive_;
    bool destroyRequested_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Object*>(p)->AliveToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : token_(o.token_), ptr_(o.ptr_) {}

    T* get() const { return token_.expired() ? nullptr : ptr_; }
    // Only on a live target: a Ref reads as null once its target is gone, so code that holds one
    // checks it first. (No fallback: release builds fault on the null as a plain pointer would.)
    T* operator->() const {
        ENGINE_ASSERT(get(), "a Ref used after its target was destroyed; check it first");
        return get();
    }
    T& operator*() const {
        ENGINE_ASSERT(get(), "a Ref used after its target was destroyed; check it first");
        return *get();
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    void reset() { *this = Ref(); }

    // Checked downcast: null when the target is not a U.
    template <class U>
    Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(get())); }

private:
    template <class U>
    friend class Ref;
    std::weak_ptr<char> token_;
    T* ptr_ = nullptr;
};

template <class T>
Ref(T*) -> Ref<T>;

}  // namespace engine
