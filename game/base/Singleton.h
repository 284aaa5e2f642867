// The single-instance base for plain objects (tables, the beat-map loader, the tip window): the
// instance is created on first use and lives until the process ends or the static state is reset
// (engine/core/StaticState.h: a fresh start of the game in the same process, which then reads its
// tables again). A constructor that throws leaves no instance behind, so the next use tries again
// and the caller sees the exception. Main thread only.
#pragma once
#include "engine/core/StaticState.h"

template <class T>
class Singleton {
public:
    static T* Instance() {
        [[maybe_unused]] static const bool registered = engine::OnStaticReset([] {
            delete instance_;
            instance_ = nullptr;
        });
        if (!instance_) instance_ = new T();
        return instance_;
    }
    virtual void Init() {}

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline T* instance_ = nullptr;
};
