/*
 * Describes the game's icon once, as shapes in a unit square with y pointing down, and turns that
 * list into PNG pixels or SVG text. WriteIconTheme takes the list from GameIcon, has DrawIcon
 * rasterise it afresh at each size and IconSvg write it once as a scalable file. Both follow the
 * list's order, so later shapes lie over earlier ones. They must also agree on what the fields of
 * a shape mean: a new kind needs a case in both switches, or it is missing from one of the
 * outputs.
 */
#include "tools/art/Icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/art/Atlas.h"

namespace art {

namespace {

// Both ends of the gradient have the same colour, so the span from 0 to 1 has no effect on the
// result.
Paint Flat(Color c) {
    return {c, c, 0, 1};
}

// Takes half extents: a centre of 0.5 with a half of 0.46 reaches from 0.04 to 0.96.
IconShape Rect(Vec c, Vec half, float radius, Paint paint) {
    IconShape s;
    s.kind = IconShape::Kind::RoundRect;
    s.center = c;
    s.half = half;
    s.radius = radius;
    s.paint = paint;
    return s;
}

// Serves circles and rings; the width matters only to a ring, and a circle passes 0.
IconShape Round(IconShape::Kind kind, Vec c, float radius, float width, Color color) {
    IconShape s;
    s.kind = kind;
    s.center = c;
    s.radius = radius;
    s.width = width;
    s.paint = Flat(color);
    return s;
}

IconShape Poly(std::vector<Vec> points, Paint paint) {
    IconShape s;
    s.kind = IconShape::Kind::Polygon;
    s.points = std::move(points);
    s.paint = paint;
    return s;
}

Vec Scaled(Vec v, float k) {
    return {v.x * k, v.y * k};
}

// Clamping first keeps each channel to two digits, so the text fits the 8 bytes with its
// terminator. Gold (1, 0.8, 0.2) gives 255, 204, 51 and so #FFCC33. Alpha is left out; IconSvg
// writes it as stop-opacity.
std::string Hex(const Color& c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// The road of a play seen from the gun: two blocks coming down it and the aiming mark waiting,
// on the night-sky gradient of the game's backdrop.
const std::vector<IconShape>& GameIcon() {
    // Built on the first call and kept, so callers may hold the reference.
    static const std::vector<IconShape> icon = [] {
        const Color navy{0.05f, 0.10f, 0.29f, 1}, violet{0.30f, 0.09f, 0.45f, 1};
        const Color gold{1.00f, 0.80f, 0.20f, 1}, cyan{0.22f, 0.88f, 1.00f, 1}, white{1, 1, 1, 1};
        std::vector<IconShape> v;
        // The gradient runs from 0.04 to 0.96, exactly the top and bottom edges of this square.
        v.push_back(Rect({0.5f, 0.5f}, {0.46f, 0.46f}, 0.11f, {violet, navy, 0.04f, 0.96f}));
        // Perspective comes from the shape alone: the road is 0.2 wide at the top and 0.8 at the
        // bottom, and grows less transparent towards the viewer.
        v.push_back(Poly({{0.40f, 0.12f}, {0.60f, 0.12f}, {0.90f, 0.90f}, {0.10f, 0.90f}},
                         {white.WithAlpha(0.10f), white.WithAlpha(0.28f), 0.12f, 0.90f}));
        // The block further up is the smaller one, 0.18 by 0.09 against 0.26 by 0.12, to look more
        // distant.
        v.push_back(Rect({0.54f, 0.32f}, {0.09f, 0.045f}, 0.02f, Flat(gold)));
        v.push_back(Rect({0.37f, 0.54f}, {0.13f, 0.06f}, 0.025f, Flat(cyan)));
        v.push_back(Round(IconShape::Kind::Ring, {0.5f, 0.78f}, 0.105f, 0.03f, white));
        v.push_back(Round(IconShape::Kind::Circle, {0.5f, 0.78f}, 0.03f, 0, gold));
        return v;
    }();
    return icon;
}

std::vector<uint8_t> DrawIcon(const std::vector<IconShape>& shapes, int size) {
    Canvas canvas(size, size);
    const float k = static_cast<float>(size);
    for (const IconShape& s : shapes) {
        // The gradient's ends are scaled along with the geometry; left in unit coordinates, they
        // would all fall within the first pixel row.
        const Paint paint{s.paint.top, s.paint.bottom, s.paint.y0 * k, s.paint.y1 * k};
        const Vec c = Scaled(s.center, k);
        switch (s.kind) {
            case IconShape::Kind::RoundRect:
                canvas.Fill([&](Vec p) { return Box(p, c, Scaled(s.half, k), s.radius * k); }, paint);
                break;
            case IconShape::Kind::Circle:
                canvas.Fill([&](Vec p) { return Circle(p, c, s.radius * k); }, paint);
                break;
            case IconShape::Kind::Ring:
                // The shape's width is the full width of the band, so half of it goes to Outline.
                // The SVG takes the full value, since a stroke lies half on each side of its path.
                canvas.Fill([&](Vec p) { return Outline(Circle(p, c, s.radius * k), s.width * k / 2); },
                            paint);
                break;
            case IconShape::Kind::Polygon: {
                // Scaled once here, as the function below is given to Fill to be evaluated per
                // point.
                std::vector<Vec> points;
                for (Vec v : s.points) points.push_back(Scaled(v, k));
                canvas.Fill([&](Vec p) { return Polygon(p, points); }, paint);
                break;
            }
        }
    }
    // The cast comes first so that the product is worked out in size_t and not in int. Rows are
    // size * 4 bytes with no padding.
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    canvas.CopyRgba8(rgba.data(), size * 4);
    return rgba;
}

std::string IconSvg(const std::vector<IconShape>& shapes) {
    // Has to match the width, height and viewBox written out at the end of this function.
    constexpr float kSide = 256;
    std::string defs, body;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const IconShape& s = shapes[i];
        const Paint& p = s.paint;
        // The index keeps the ids apart, so each shape refers to its own gradient.
        const std::string id = "g" + std::to_string(i);
        // One vertical gradient per shape, in the square's units as the rasteriser has it.
        defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
                Num(p.y0 * kSide) + "\" x2=\"0\" y2=\"" + Num(p.y1 * kSide) +
                "\">\n      <stop offset=\"0\" stop-color=\"" + Hex(p.top) + "\" stop-opacity=\"" +
                Num(p.top.a) + "\"/>\n      <stop offset=\"1\" stop-color=\"" + Hex(p.bottom) +
                "\" stop-opacity=\"" + Num(p.bottom.a) + "\"/>\n    </linearGradient>\n";
        const std::string fill = "url(#" + id + ")";
        const Vec c = Scaled(s.center, kSide);
        switch (s.kind) {
            case IconShape::Kind::RoundRect: {
                const Vec h = Scaled(s.half, kSide);
                // SVG wants the top-left corner and the full size, not centre and half: the
                // backdrop gets x = 0.04 * 256 = 10.24 and a width of 235.52.
                body += "  <rect x=\"" + Num(c.x - h.x) + "\" y=\"" + Num(c.y - h.y) + "\" width=\"" +
                        Num(2 * h.x) + "\" height=\"" + Num(2 * h.y) + "\" rx=\"" + Num(s.radius * kSide) +
                        "\" fill=\"" + fill + "\"/>\n";
                break;
            }
            case IconShape::Kind::Circle:
                body += "  <circle cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" +
                        Num(s.radius * kSide) + "\" fill=\"" + fill + "\"/>\n";
                break;
            case IconShape::Kind::Ring:
                body += "  <circle cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" +
                        Num(s.radius * kSide) + "\" fill=\"none\" stroke=\"" + fill + "\" stroke-width=\"" +
                        Num(s.width * kSide) + "\"/>\n";
                break;
            case IconShape::Kind::Polygon: {
                std::string points;
                for (Vec v : s.points)
                    points += (points.empty() ? "" : " ") + Num(v.x * kSide) + "," + Num(v.y * kSide);
                body += "  <polygon points=\"" + points + "\" fill=\"" + fill + "\"/>\n";
                break;
            }
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"256\" "
           "height=\"256\" viewBox=\"0 0 256 256\">\n  <defs>\n" +
           defs + "  </defs>\n" + body + "</svg>\n";
}

// Follows the icon theme layout of Linux desktops: size 48 goes to 48x48/apps, the SVG to
// scalable/apps. An empty list of sizes still writes the SVG. A failure throws and leaves the
// files written before it in place.
void WriteIconTheme(const std::filesystem::path& dir, const std::string& name,
                    const std::vector<int>& sizes) {
    const auto& icon = GameIcon();
    for (int size : sizes) {
        const auto folder = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        if (!WritePng(folder / (name + ".png"), size, size, DrawIcon(icon, size)))
            throw std::runtime_error("cannot write " + (folder / (name + ".png")).string());
    }
    const auto folder = dir / "scalable" / "apps";
    std::filesystem::create_directories(folder);
    std::ofstream svg(folder / (name + ".svg"), std::ios::binary);
    svg << IconSvg(icon);
    // One check covers opening, writing and flushing, because a stream that failed earlier stays
    // failed.
    if (!svg.flush()) throw std::runtime_error("cannot write " + (folder / (name + ".svg")).string());
}

}  // namespace art
