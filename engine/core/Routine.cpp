#include "engine/core/Routine.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();  // created but never started
}

bool Routine::await_suspend(detail::RoutineHandle parent) {
    // Release empties this Routine first, so its destructor will not destroy the frame handed
    // over. A false result resumes the parent at once.
    return Engine::Instance().StartChild(Release(), parent);
}

void detail::WaitAwaiter::await_suspend(RoutineHandle h) {
    WaitState w = std::move(state);
    // A wait begun during the end-of-frame pass lasts into the next frame's; one begun earlier
    // in the frame may end in this frame's end-of-frame pass.
    w.frame = Time::frameCount();
    // In frame 10, a wait begun before the pass stores 9 and one begun inside it stores 10.
    if (w.kind == WaitKind::EndOfFrame && !Engine::Instance().inEndOfFrame()) w.frame -= 1;
    if (w.kind == WaitKind::Seconds) w.until += Time::time();
    if (w.kind == WaitKind::RealSeconds) w.until += Time::realtimeSinceStartup();
    h.promise().wait = std::move(w);
}

static detail::WaitAwaiter Make(WaitKind kind) {
    detail::WaitAwaiter a;
    a.state.kind = kind;
    return a;
}

detail::WaitAwaiter Seconds(float s) {
    auto a = Make(WaitKind::Seconds);
    a.state.until = s;
    return a;
}

detail::WaitAwaiter RealSeconds(float s) {
    auto a = Make(WaitKind::RealSeconds);
    a.state.until = s;
    return a;
}

detail::WaitAwaiter NextFrame() { return Frames(1); }

detail::WaitAwaiter Frames(int count) {
    // Release builds wait one frame (every wait lasts into a later frame).
    ENGINE_ASSERT(count >= 1, "Frames(n) needs n of 1 or more");
    auto a = Make(WaitKind::Frames);
    a.state.frames = count;
    return a;
}

detail::WaitAwaiter Until(std::function<bool()> predicate) {
    // Without a condition the routine could never resume: release builds resume it next frame.
    ENGINE_ASSERT(predicate, "Until needs a condition");
    auto a = Make(WaitKind::Until);
    a.state.predicate = std::move(predicate);
    return a;
}

detail::WaitAwaiter EndOfFrame() { return Make(WaitKind::EndOfFrame); }

}  // namespace engine
