// The registry of every tintable element of the play scene; applies a new scene colour to all of
// them at once and drops the ones that have been destroyed. Process-wide static state shared by
// all plays; main thread only.
#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GunMaterialColor;

class GunMaterialColorManager {
public:
    static inline std::vector<engine::Ref<GunMaterialColor>> list;

    static void SetColor(engine::Color colour);
    static void Clear() { list.clear(); }
};
