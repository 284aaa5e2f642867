/*
 * Turns a list of sprite recipes into one PNG picture and a JSON index of where each sprite lies.
 * BuildAtlas first asks Pack for every position, then draws each recipe on its own canvas and
 * copies it into one shared pixel buffer. WritePng compresses that buffer with zlib and wraps it
 * in PNG chunks, and the index is written only after the picture succeeds. Pack keeps its results
 * in list order, which is what ties a recipe to its place.
 */
#include "tools/art/Atlas.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>

#include "tools/art/Raster.h"
#include "tools/art/Shapes.h"

namespace art {
namespace {

// PNG stores integers with the high byte first, so 258 is written as 00 00 01 02.
void PutU32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length field counts the data alone, while the CRC covers the type and the data but not the
// length. The type must have four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string JsonEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

Packing Pack(const std::vector<Recipe>& sprites, int gutter) {
    Packing pack;
    pack.sprites.resize(sprites.size());
    // Indexes are sorted instead of recipes, so pack.sprites[i] still belongs to sprites[i]. The
    // stable sort keeps equal sizes in list order, which makes the layout repeatable.
    std::vector<size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sprites[a].height != sprites[b].height ? sprites[a].height > sprites[b].height
                                                      : sprites[a].width > sprites[b].width;
    });
    long area = 0;
    int widest = 1;
    for (auto& s : sprites) {
        area += long(s.width + gutter) * (s.height + gutter);
        // Counting a gutter on both sides guarantees that even the widest sprite fits on a fresh
        // shelf.
        widest = std::max(widest, s.width + 2 * gutter);
    }
    // A width near the square root of the area keeps the picture close to square; shelves waste
    // some room, hence the margin. Any width works for the renderer, so none is rounded to a power of two.
    int width = std::max(widest, int(std::ceil(std::sqrt(double(area) * 1.15))));
    // Rounds up to a multiple of 8. Two 10x10 sprites with gutter 2 give an area of 288, a width
    // of 19 and then 24. The second sprite would end at 26, so it opens a new shelf at y = 14 and
    // the height becomes 26.
    width = (width + 7) / 8 * 8;
    int x = gutter, y = gutter, shelf = 0;
    for (size_t i : order) {
        const Recipe& s = sprites[i];
        if (x + s.width + gutter > width) {
            x = gutter;
            y += shelf + gutter;
            shelf = 0;
        }
        pack.sprites[i] = {s.name, x, y, s.width, s.height};
        x += s.width + gutter;
        shelf = std::max(shelf, s.height);
    }
    pack.width = width;
    // PNG does not allow a zero dimension, which an empty list with no gutter would otherwise
    // give.
    pack.height = std::max(1, y + shelf + gutter);
    return pack;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    // Each row gets the "Up" filter: flat areas of UI art then compress to almost nothing.
    const size_t stride = size_t(width) * 4;
    // Every row carries one extra leading byte that names its filter.
    std::vector<uint8_t> raw((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &raw[(stride + 1) * y];
        const uint8_t* cur = &rgba[stride * y];
        // The row above by its own pointer: cur[i - stride] would wrap the unsigned index around.
        const uint8_t* above = y == 0 ? cur : cur - stride;
        // Filter 0 stores the first row as it is, since nothing lies above it; filter 2 is "Up".
        // Differences wrap modulo 256: 10 below 250 is stored as 16, and the decoder's 250 + 16
        // wraps back to 10.
        row[0] = y == 0 ? 0 : 2;
        for (size_t i = 0; i < stride; ++i) row[1 + i] = y == 0 ? cur[i] : uint8_t(cur[i] - above[i]);
    }
    // compressBound gives the worst-case size. compress2 then replaces it with the real size, to
    // which the buffer is cut.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), raw.size(), 6) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutU32(header, uint32_t(width));
    PutU32(header, uint32_t(height));
    // The explicit length is needed because the zero bytes would otherwise end the string early.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    return bool(out);
}

void BuildAtlas(const SpriteList& list, const std::filesystem::path& outDir) {
    Packing pack = Pack(list.sprites);
    // Zeroed pixels are fully transparent, and the gutters stay that way because only sprite
    // rectangles are written.
    std::vector<uint8_t> pixels(size_t(pack.width) * pack.height * 4, 0);
    for (size_t i = 0; i < list.sprites.size(); ++i) {
        const Recipe& r = list.sprites[i];
        Canvas canvas(r.width, r.height);
        try {
            DrawRecipe(canvas, r);
        } catch (const ListError& e) {
            // Adds the atlas and sprite name to recipe errors; exceptions of other types pass
            // through unchanged.
            throw ListError("Atlas/" + list.atlas + " sprite '" + r.name + "': " + e.what());
        }
        const Placed& at = pack.sprites[i];
        // Points at the sprite's top-left pixel and steps by whole atlas rows. At (14, 2) in a
        // 24-pixel-wide atlas the offset is (2 * 24 + 14) * 4 = 248 bytes.
        canvas.CopyRgba8(&pixels[(size_t(at.y) * pack.width + at.x) * 4], pack.width * 4);
    }
    std::filesystem::path dir = outDir / "Atlas";
    std::filesystem::create_directories(dir);
    if (!WritePng(dir / (list.atlas + ".png"), pack.width, pack.height, pixels)) {
        throw std::runtime_error("cannot write " + (dir / (list.atlas + ".png")).string());
    }
    std::string json = "{ \"sprites\": {";
    for (size_t i = 0; i < pack.sprites.size(); ++i) {
        const Placed& p = pack.sprites[i];
        json += (i ? ",\n  \"" : "\n  \"") + JsonEscape(p.name) + "\": [" + std::to_string(p.x) + ", " +
                std::to_string(p.y) + ", " + std::to_string(p.width) + ", " + std::to_string(p.height) + "]";
    }
    json += "\n} }\n";
    std::ofstream out(dir / (list.atlas + ".json"), std::ios::binary | std::ios::trunc);
    out << json;
    if (!out) throw std::runtime_error("cannot write " + (dir / (list.atlas + ".json")).string());
}

}  // namespace art
