#pragma once
namespace testing_support {
template <class Pred>
bool StepUntil(Pred pred, float maxSeconds, float dt) {
    for (float t = 0; t <= maxSeconds; t += dt) {
        if (pred()) return true;
        StepFrames(1, dt);
    }
    return pred();
}
}  // namespace testing_support
