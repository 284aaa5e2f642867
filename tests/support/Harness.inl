#pragma once
#include <chrono>
#include <thread>

namespace testing_support {
template <class Pred>
bool StepUntil(Pred pred, float maxSeconds, float dt) {
    for (float t = 0; t <= maxSeconds; t += dt) {
        if (pred()) return true;
        StepFrames(1, dt);
    }
    return pred();
}

template <class Pred, class Frame>
bool FramesUntilReal(Pred pred, Frame frame, float realSeconds, float dt) {
    using Steady = std::chrono::steady_clock;
    const auto end =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(realSeconds));
    while (!pred()) {
        if (Steady::now() >= end) return pred();
        frame(dt);
        // A short sleep gives the other threads the machine without holding game time back much.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class Pred>
bool WaitUntilReal(Pred pred, float realSeconds) {
    return FramesUntilReal(pred, [](float) {}, realSeconds);
}

template <class Pred>
bool StepUntilReal(Pred pred, float realSeconds) {
    return FramesUntilReal(pred, [](float dt) { StepFrames(1, dt); }, realSeconds);
}
}  // namespace testing_support
