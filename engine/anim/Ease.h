// Easing curves for tweens. Unset means the library default, OutQuad. Plain functions; any thread.
#pragma once

namespace engine {

enum class Ease {
    Unset,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack
};

// t in 0..1 to the eased fraction (OutBack overshoots past 1 on the way).
float Evaluate(Ease ease, float t);

}  // namespace engine
