// The short floating tip every screen uses ("Ads not ready"): a copy of
// "Prefabs/Layers/GunTipWindow" under "Canvas_High" showing the key's text in the current
// language in a pill grown to fit it, rising from (0, 560) to (0, 760) (lower in a window shorter than the
// design column; the upper part of the screen,
// clear of the middle where screens keep their countdowns) over 1 s and then
// destroyed; several may be up at once.
// Process-wide; main thread only.
#pragma once
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Transform;
}

class GunTipWindow {
public:
    // `text` is a language key.
    static void Show(const std::string& text);
    // `text` is shown as it is: already in the player's language (a key formatted with values).
    static void ShowText(const std::string& text);

private:
    static inline engine::Ref<engine::Transform> s_canvas;
};
