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

template <class Pred>
bool StepUntilReal(Pred pred, float realSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(realSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}
}  // namespace testing_support
