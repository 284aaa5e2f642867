// The art generator's rasteriser: signed-distance shapes filled into a float RGBA canvas with
// one pixel of anti-aliasing, so every sprite keeps clean vector edges at any size.
// Owned by whoever draws one sprite; a canvas is used by one thread at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace art {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    Color Scaled(float k) const { return {r * k, g * k, b * k, a}; }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    Color Mix(const Color& o, float t) const;
};

// "#RRGGBB" or "#RRGGBBAA"; nothing for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

struct Vec {
    float x = 0, y = 0;
};

// Distance from a point to a shape's edge in pixels, negative inside.
using Sdf = std::function<float(Vec)>;

// Vertical gradient between two colours over [y0, y1] of the canvas.
struct Paint {
    Color top, bottom;
    float y0 = 0, y1 = 1;
    Color At(float y) const;
};

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Composites the paint where the shape covers, `softness` pixels of edge blur (1 is crisp).
    void Fill(const Sdf& shape, const Paint& paint, float softness = 1.0f);
    void Fill(const Sdf& shape, const Color& color, float softness = 1.0f) {
        Fill(shape, Paint{color, color, 0, 1}, softness);
    }
    void Clear(const Color& color);
    // Straight (not premultiplied) 8-bit RGBA, row-major, top row first.
    void CopyRgba8(uint8_t* dst, int dstStride) const;

private:
    int width_, height_;
    std::vector<float> px_;  // premultiplied RGBA
};

// Distance primitives, all in pixels.
float Length(Vec v);
float Circle(Vec p, Vec c, float r);
float Box(Vec p, Vec c, Vec half, float radius);
float Segment(Vec p, Vec a, Vec b, float r);
float Polygon(Vec p, const std::vector<Vec>& v);
Vec Rotate(Vec p, Vec c, float radians);
inline float Union(float a, float b) {
    return a < b ? a : b;
}
inline float Subtract(float a, float b) {
    return a > -b ? a : -b;
}
inline float Intersect(float a, float b) {
    return a > b ? a : b;
}
inline float Outline(float d, float halfWidth) {
    return (d < 0 ? -d : d) - halfWidth;
}

// Regular star polygon around c: `points` tips at radius r, valleys at r * inner.
std::vector<Vec> StarPoints(Vec c, float r, float inner, int points, float rotation = 0);

}  // namespace art
