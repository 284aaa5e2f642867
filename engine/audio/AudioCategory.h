// The kinds of sound the mixer keeps a volume for: the player's music and effect volume settings
// reach every source of their kind through it (AudioSystem::SetCategoryVolume). A plain value.
#pragma once
#include <cstdint>

namespace engine {

enum class AudioCategory : uint8_t { Music, Effects, Count };

}  // namespace engine
