/*
 * Rasterises shapes given as signed-distance functions into a float canvas. Fill samples the
 * distance at pixel centres, turns it into coverage and blends the paint's colour for that row
 * over what is already there. Pixels stay premultiplied by alpha until CopyRgba8 converts them to
 * straight 8-bit values. The free functions supply distances, or points for Polygon, and hold no
 * state.
 */
#include "tools/art/Raster.h"

#include <algorithm>
#include <cmath>

namespace art {

// t is not limited here, so values outside 0..1 extrapolate; Paint::At clamps before calling.
Color Color::Mix(const Color& o, float t) const {
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

std::optional<Color> ParseHexColor(std::string_view text) {
    // The accepted lengths leave an even number of digits after the '#', so text[i + 1] below
    // stays in range. "#FF8000" gives 1, 0.502, 0 and the default alpha of 1.
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    float channel[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[k] = (hi * 16 + lo) / 255.0f;
    }
    return Color{channel[0], channel[1], channel[2], channel[3]};
}

Color Paint::At(float y) const {
    // An empty or reversed range gives the top colour and avoids a division by zero.
    if (y1 <= y0) return top;
    return top.Mix(bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height * 4, 0.0f) {}

// Replaces the pixels instead of blending, and multiplies by alpha to keep the premultiplied form
// that Fill relies on.
void Canvas::Clear(const Color& c) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r * c.a, px_[i + 1] = c.g * c.a, px_[i + 2] = c.b * c.a, px_[i + 3] = c.a;
    }
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float softness) {
    // The lower limit keeps a softness of zero from dividing by zero.
    const float inv = 1.0f / std::max(softness, 0.01f);
    auto blend = [&](int x, int y, float cover, const Color& c) {
        // Source-over blending on premultiplied values: opaque white at half coverage on an empty
        // pixel stores 0.5 in all four channels.
        float a = c.a * cover;
        float* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    };
    // Distances change by at most one pixel per pixel, so one sample at a tile's centre tells
    // whether the whole tile is outside, inside, or needs every pixel.
    constexpr int kTile = 8;
    for (int ty = 0; ty < height_; ty += kTile) {
        for (int tx = 0; tx < width_; tx += kTile) {
            int w = std::min(kTile, width_ - tx), h = std::min(kTile, height_ - ty);
            // Half the tile's diagonal, half the blur and a half-pixel margin. A full tile with
            // softness 1 gets 5.66 + 0.5 + 0.5 = 6.66, so it is skipped when its centre is 7
            // pixels outside. A distance function that changes faster than one per pixel would
            // break this shortcut and lose covered pixels.
            float reach = 0.5f * std::sqrt(float(w * w + h * h)) + 0.5f * std::max(softness, 1.0f) + 0.5f;
            float dc = shape({tx + w * 0.5f, ty + h * 0.5f});
            if (dc > reach) continue;
            bool inside = dc < -reach;
            for (int y = ty; y < ty + h; ++y) {
                const Color c = paint.At(y + 0.5f);
                for (int x = tx; x < tx + w; ++x) {
                    // Coverage is one half exactly on the edge and fades over softness pixels: at
                    // softness 1, a distance of 0.25 gives 0.25.
                    float cover =
                        inside ? 1.0f : std::clamp(0.5f - shape({x + 0.5f, y + 0.5f}) * inv, 0.0f, 1.0f);
                    if (cover > 0) blend(x, y, cover, c);
                }
            }
        }
    }
}

// dstStride is in bytes and may exceed the canvas width, which lets the caller write into a larger
// picture. Existing destination pixels are overwritten.
void Canvas::CopyRgba8(uint8_t* dst, int dstStride) const {
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        const float* in = &px_[static_cast<size_t>(y) * width_ * 4];
        for (int x = 0; x < width_; ++x, in += 4, out += 4) {
            float a = in[3];
            // Undoes the premultiplication; empty pixels use 0 to avoid dividing by zero. A stored
            // 0.5 with alpha 0.5 becomes colour 255 and alpha 128.
            float k = a > 0 ? 1.0f / a : 0.0f;
            out[0] = byte(in[0] * k), out[1] = byte(in[1] * k), out[2] = byte(in[2] * k), out[3] = byte(a);
        }
    }
}

float Length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Circle(Vec p, Vec c, float r) {
    return Length({p.x - c.x, p.y - c.y}) - r;
}

float Box(Vec p, Vec c, Vec half, float radius) {
    // Capped at the smaller half-size, so a half-size of (10, 5) with radius 20 uses 5 and becomes
    // a pill shape. Its centre then measures -5, the distance to the nearest side.
    radius = std::min({radius, half.x, half.y});
    float qx = std::fabs(p.x - c.x) - half.x + radius;
    float qy = std::fabs(p.y - c.y) - half.y + radius;
    return Length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Segment(Vec p, Vec a, Vec b, float r) {
    Vec pa{p.x - a.x, p.y - a.y}, ba{b.x - a.x, b.y - a.y};
    float len2 = ba.x * ba.x + ba.y * ba.y;
    // h is the nearest point's position along the segment, held between the ends so that they come
    // out round. When both ends coincide it is 0 and the shape is a circle.
    float h = len2 > 0 ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.0f, 1.0f) : 0.0f;
    return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - r;
}

// Exact distance to a simple polygon: nearest edge, sign by the crossing rule.
float Polygon(Vec p, const std::vector<Vec>& v) {
    // Too few points enclose nothing, and the huge distance makes Fill skip every tile.
    if (v.size() < 3) return 1e9f;
    float d = 1e30f;
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is included.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec e{v[j].x - v[i].x, v[j].y - v[i].y};
        Vec w{p.x - v[i].x, p.y - v[i].y};
        float h = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        Vec b{w.x - e.x * h, w.y - e.y * h};
        d = std::min(d, b.x * b.x + b.y * b.y);
        // Comparing with a strict > on both ends counts a vertex level with p consistently. It
        // also ensures that the two heights differ, so the division below is never by zero.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
            inside = !inside;
        }
    }
    return (inside ? -1.0f : 1.0f) * std::sqrt(d);
}

// With y pointing down, a positive angle turns clockwise on screen: (1, 0) about the origin by a
// quarter turn goes to (0, 1).
Vec Rotate(Vec p, Vec c, float radians) {
    float s = std::sin(radians), k = std::cos(radians);
    float x = p.x - c.x, y = p.y - c.y;
    return {c.x + x * k - y * s, c.y + x * s + y * k};
}

std::vector<Vec> StarPoints(Vec c, float r, float inner, int points, float rotation) {
    std::vector<Vec> v;
    const float pi = 3.14159265f;
    for (int i = 0; i < points * 2; ++i) {
        float rad = (i % 2 == 0) ? r : r * inner;
        // The first tip points straight up because y grows downwards. Tips and valleys alternate,
        // so five points give ten vertices 36 degrees apart.
        float ang = rotation - pi / 2 + i * pi / points;
        v.push_back({c.x + rad * std::cos(ang), c.y + rad * std::sin(ang)});
    }
    return v;
}

}  // namespace art
