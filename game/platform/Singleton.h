// The single-instance base for plain objects (tables, the beat-map loader, the tip window): the
// instance is created on first use and lives for the process. A constructor that throws leaves
// no instance behind, so the next use tries again and the caller sees the exception.
// Main thread only.
#pragma once

template <class T>
class Singleton {
public:
    static T* Instance() {
        static T* ms_instance = new T();  // never replaced or cleared
        return ms_instance;
    }
    virtual void Init() {}

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};
