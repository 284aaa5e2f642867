// The short floating tip every screen uses ("Ads not ready"): a copy of
// "Prefabs/Layers/GunTipWindow" under "Canvas_High" that rises to (0, 200) over 1 s and is then
// destroyed; several may be up at once. Process-wide; main thread only.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Transform;
}

class GunTipWindow {
public:
    // `text` is a language key.
    static void Show(const std::string& text);

    // How a key becomes the shown text; the language table installs its lookup here. Until then
    // the key itself is shown.
    static inline std::function<std::string(const std::string&)> Localize;

private:
    static inline engine::Ref<engine::Transform> s_canvas;
};
