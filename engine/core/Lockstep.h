// A run that must come out the same every time (a screenshot for the README, a picture test):
// game time advances in fixed steps, the wall clock (engine::Clock) advances with it, and work
// done outside the frame (transfers on the network thread, decoding on a worker) is waited for
// before the frame that takes its result, instead of being taken whenever it happens to be ready.
// Off by default. Enable is for the app's start-up (main thread); `enabled` may be read anywhere.
#pragma once
#include <atomic>

namespace engine {

class Lockstep {
public:
    static void Enable(bool on) { enabled_ = on; }
    static bool enabled() { return enabled_; }
    // How long one wait for outside work may last (wall time) before the run goes on without it:
    // a dead server must not hang a screenshot for ever.
    static constexpr double kMaxWaitSeconds = 120;

private:
    static inline std::atomic<bool> enabled_{false};
};

}  // namespace engine
