// Routines: multi-step flows written as C++20 coroutines returning `engine::Routine`, started by
// their owner component (`StartRoutine(Fade())`) and stopped when the owner is destroyed or its
// object is deactivated. Waits: Seconds (scaled game time), RealSeconds, NextFrame, Frames(n),
// Until(predicate), EndOfFrame, and `co_await OtherRoutine()` to run a child to its end.
// Write routines as member functions, not capturing lambdas (captures die before the frame).
// Main thread only.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, Frames, Until, EndOfFrame, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    int frame = 0;        // frame in which the wait began (every wait lasts into a later frame)
    int frames = 0;       // Frames: how many frames to let pass
    double until = 0;     // Seconds / RealSeconds: the moment to resume at
    std::function<bool()> predicate;  // Until
};

class Routine;

namespace detail {
struct RoutinePromise {
    WaitState wait;
    std::exception_ptr error;
    uint64_t id = 0;
    uint64_t parentId = 0;

    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
};
using RoutineHandle = std::coroutine_handle<RoutinePromise>;
}  // namespace detail

// Identifies a started routine for StopRoutine; 0 means "none".
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(detail::RoutineHandle h) noexcept : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    detail::RoutineHandle Release() noexcept {
        auto h = h_;
        h_ = {};
        return h;
    }

    // `co_await child;` inside another routine: the child starts now, under the same owner, and
    // the parent resumes once the child has finished.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(detail::RoutineHandle parent);
    void await_resume() const noexcept {}

private:
    detail::RoutineHandle h_;
};

inline Routine detail::RoutinePromise::get_return_object() noexcept {
    return Routine(detail::RoutineHandle::from_promise(*this));
}

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineHandle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Scaled game time: stands still while the time scale is 0.
detail::WaitAwaiter Seconds(float seconds);
detail::WaitAwaiter RealSeconds(float seconds);
detail::WaitAwaiter NextFrame();
detail::WaitAwaiter Frames(int count);
detail::WaitAwaiter Until(std::function<bool()> predicate);
detail::WaitAwaiter EndOfFrame();

}  // namespace engine
