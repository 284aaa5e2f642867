#include "game/play/GunMaterialColorManager.h"

#include "engine/core/StaticState.h"
#include "game/play/GunMaterialColor.h"

void GunMaterialColorManager::SetColor(engine::Color colour) {
    for (size_t i = 0; i < list.size();) {
        if (GunMaterialColor* c = list[i].get()) {
            c->SetColor(colour, eAlphaType::eNormal);
            ++i;
        } else {
            // Destroyed since the last change: drop it and look at what moved into its place.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

namespace {
[[maybe_unused]] const bool kListReset = engine::OnStaticReset([] { GunMaterialColorManager::Clear(); });
}  // namespace
