// The game's application icon: one list of shapes in a unit square, drawn by the rasteriser at the
// pixel sizes a desktop's icon theme asks for and written as SVG for the scalable size, so every
// size is the same picture. Plain functions; each call works on its own data.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/art/Raster.h"

namespace art {

struct IconShape {
    enum class Kind { RoundRect, Circle, Ring, Polygon };
    Kind kind = Kind::RoundRect;
    Paint paint;              // y0 and y1 in units of the square, like every coordinate here
    Vec center, half;         // RoundRect: centre and half size; Circle, Ring: centre
    float radius = 0;         // RoundRect: corner radius; Circle, Ring: radius
    float width = 0;          // Ring: the stroke's width
    std::vector<Vec> points;  // Polygon
};

// The icon, back to front.
const std::vector<IconShape>& GameIcon();

// Straight-alpha RGBA8 rows of the icon drawn `size` pixels square.
std::vector<uint8_t> DrawIcon(const std::vector<IconShape>& shapes, int size);

// The same shapes as an SVG document.
std::string IconSvg(const std::vector<IconShape>& shapes);

// The hicolor theme's tree under `dir`: <N>x<N>/apps/<name>.png for each size and
// scalable/apps/<name>.svg. Throws naming the file that could not be written.
void WriteIconTheme(const std::filesystem::path& dir, const std::string& name, const std::vector<int>& sizes);

}  // namespace art
