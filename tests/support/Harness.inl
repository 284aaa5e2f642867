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
bool FramesUntilReal(Pred pred, Frame frame, float realSeconds, Pace pace, float dt) {
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    auto after = [&](double seconds) {
        return start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    };
    const auto end = after(realSeconds);
    double gameSeconds = 0;
    while (!pred()) {
        if (Steady::now() >= end) return pred();
        frame(dt);
        gameSeconds += dt;
        if (pace == Pace::WallClock)
            std::this_thread::sleep_until(after(gameSeconds));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class Pred>
bool WaitUntilReal(Pred pred, float realSeconds) {
    return FramesUntilReal(pred, [](float) {}, realSeconds, Pace::Fast);
}

template <class Pred>
bool StepUntilReal(Pred pred, float realSeconds, Pace pace) {
    return FramesUntilReal(pred, [](float dt) { StepFrames(1, dt); }, realSeconds, pace);
}
}  // namespace testing_support
