// Packs the sprites of one list into a picture and writes Atlas/<name>.png with
// Atlas/<name>.json ({ "sprites": { "name": [x, y, width, height] } }, pixels, origin top-left).
// Used by the art tool; each call works on its own data, so atlases may be built on separate threads.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/art/SpriteList.h"

namespace art {

struct Placed {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Packing {
    int width = 0, height = 0;
    std::vector<Placed> sprites;  // in list order
};

// Shelf packing, tallest first, with a transparent gutter so filtering never bleeds neighbours.
Packing Pack(const std::vector<Recipe>& sprites, int gutter = 2);

// Straight-alpha RGBA8 rows as a PNG file; false when it cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

// Draws, packs and writes one atlas under `outDir`/Atlas/. Throws on a bad recipe or write error.
void BuildAtlas(const SpriteList& list, const std::filesystem::path& outDir);

}  // namespace art
