// Drawing recipes of the art generator: a shape name ("heart", "gun", "frame", ...) and its
// settings become one sprite's pixels. Stateless; any thread.
#pragma once
#include <string>
#include <vector>

#include "tools/art/Raster.h"
#include "tools/art/SpriteList.h"

namespace art {

// Every shape name a sprite list may use.
const std::vector<std::string>& ShapeNames();
bool IsShape(const std::string& shape);

// A colour setting: "#RRGGBB[AA]", a palette name, a rarity index or "auto". `member` and
// `index` pick the "auto" colour. Throws ListError for anything else.
Color ResolveColor(const std::string& text, const std::string& member, int index);

// Draws the recipe into a canvas of the recipe's size.
void DrawRecipe(Canvas& canvas, const Recipe& recipe);

}  // namespace art
