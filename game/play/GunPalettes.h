// The scene colours a play cycles through (blocks, road, grid and the backdrop's wash take the
// current one) for each colour vision the settings offer: Standard is the scene template's own,
// the others are picked to stay apart from each other and from every backdrop under that vision.
// Constant data; any thread.
#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "game/data/GunGameData.h"

namespace GunPalettes {

// The colours for `vision`; empty for Standard (the scene keeps its template's list).
const std::vector<engine::Color>& For(GunGameData::ColourVision vision);

}  // namespace GunPalettes
