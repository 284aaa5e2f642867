/*
 * Turns a tween's linear progress into its eased fraction; each curve gives 0 at 0 and 1 at 1,
 * give or take float rounding.
 */
#include "engine/anim/Ease.h"

#include <cmath>

namespace engine {

float Evaluate(Ease ease, float t) {
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float s = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::Unset:
        case Ease::OutQuad:
            // Fast first, then slowing: halfway through the time, t = 0.5, gives 0.75.
            return -t * (t - 2);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InBack:
            // Dips below 0 before it rises: t = 0.5 gives about -0.088, so setters must accept
            // values before the start.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            float k = s * 1.525f;
            // Doubling t gives each half its own run of the curve, and the halves meet at 0.5.
            float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((k + 1) * u - k));
            u -= 2;
            return 0.5f * (u * u * ((k + 1) * u + k) + 2);
        }
    }
    return t;
}

}  // namespace engine
