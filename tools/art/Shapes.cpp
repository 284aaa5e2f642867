/*
 * Turns a recipe into a sprite by picking a branch on its shape name and painting that shape onto
 * a canvas. The branch measures the canvas with Geo, resolves colours through LookOf and
 * ResolveColor, and describes outlines as distance functions, which go to Body for the shared
 * finish or straight to Canvas::Fill. Fills composite over one another, so their order in the code
 * is the stacking order, back to front. The shared data are constant tables built on first use. A
 * colour or shape name that cannot be resolved ends the call with a ListError.
 */
#include "tools/art/Shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace art {
namespace {

constexpr float kPi = 3.14159265f;

// Built on the first call, so the Rarity and Accents tables can be made from it in turn. They and
// DrawCharm look names up with at(), which throws if a name they use is removed here. Keys match
// exactly, case included.
const std::map<std::string, Color>& Palette() {
    static const std::map<std::string, Color> p = {
        {"white", {1, 1, 1, 1}},
        {"black", {0.06f, 0.07f, 0.1f, 1}},
        {"dark", {0.13f, 0.15f, 0.22f, 1}},
        {"navy", {0.16f, 0.2f, 0.38f, 1}},
        {"grey", {0.58f, 0.62f, 0.7f, 1}},
        {"silver", {0.8f, 0.83f, 0.88f, 1}},
        {"gold", {1.0f, 0.78f, 0.2f, 1}},
        {"yellow", {1.0f, 0.9f, 0.25f, 1}},
        {"orange", {1.0f, 0.55f, 0.18f, 1}},
        {"red", {0.93f, 0.25f, 0.3f, 1}},
        {"pink", {1.0f, 0.42f, 0.62f, 1}},
        {"purple", {0.62f, 0.4f, 0.95f, 1}},
        {"blue", {0.25f, 0.55f, 1.0f, 1}},
        {"cyan", {0.25f, 0.85f, 0.95f, 1}},
        {"green", {0.35f, 0.82f, 0.42f, 1}},
        {"brown", {0.6f, 0.38f, 0.2f, 1}},
        {"metal", {0.36f, 0.4f, 0.48f, 1}},
    };
    return p;
}

// Frame colour indices of the gun and charm tables: the usual rarity ladder.
const std::vector<Color>& Rarity() {
    // The order is the meaning: colour "1" is green and "6" is gold. ResolveColor uses the number
    // minus one as the index.
    static const std::vector<Color> r = {Palette().at("green"),  Palette().at("blue"), Palette().at("purple"),
                                         Palette().at("orange"), Palette().at("red"),  Palette().at("gold")};
    return r;
}

// The automatic colours, always picked modulo the table's size. Reordering or adding entries
// recolours every sprite that relies on "auto", and the song icons too.
const std::vector<Color>& Accents() {
    static const std::vector<Color> a = {
        Palette().at("blue"),   Palette().at("pink"), Palette().at("green"), Palette().at("orange"),
        Palette().at("purple"), Palette().at("cyan"), Palette().at("red"),   Palette().at("yellow")};
    return a;
}

// Accepts one to nine digits and nothing else. Nine digits stay below the limit of a 32-bit int,
// so the std::stoi calls that follow cannot overflow, and with no sign allowed the results are
// never negative and can feed a modulo.
bool IsInteger(const std::string& s) {
    return !s.empty() && s.size() < 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The measures every shape is laid out with: s is the shorter side, m a margin of 6% of it and c
// the centre. Members are initialised in declaration order and each builds on the ones before, so
// keep that order. A 200 by 100 canvas gives s = 100, m = 6, c = (100, 50), and U(0, 0) is (50,
// 0).
struct Geo {
    float w, h, s, m;
    Vec c;
    explicit Geo(const Canvas& cv)
        : w(float(cv.width())), h(float(cv.height())), s(std::min(w, h)), m(s * 0.06f), c{w / 2, h / 2} {}
    // A point of the unit square centred on the sprite (square area of side s).
    Vec U(float x, float y) const { return {c.x + (x - 0.5f) * s, c.y + (y - 0.5f) * s}; }
};

// One sprite's resolved colours: the gradient runs from fill at the top to fill2 at the bottom,
// stroke is the rim, and detail is for marks drawn over the body. Several callers fill it by
// position, so the order of the fields matters.
struct Look {
    Color fill, fill2, stroke, detail;
};

// When fill2 or stroke comes back empty it is derived from the fill, at 78% and 55% of its
// brightness with the alpha kept. A recipe that names just a fill therefore still gets a matching
// gradient and rim.
Look LookOf(const Recipe& r, const std::string& defFill, const std::string& defDetail = "white") {
    Look l;
    l.fill = ResolveColor(r.Param("fill", defFill), r.member, r.index);
    std::string f2 = r.Param("fill2");
    l.fill2 = f2.empty() ? l.fill.Scaled(0.78f) : ResolveColor(f2, r.member, r.index);
    std::string st = r.Param("stroke");
    l.stroke = st.empty() ? l.fill.Scaled(0.55f) : ResolveColor(st, r.member, r.index);
    l.detail = ResolveColor(r.Param("detail", defDetail), r.member, r.index);
    return l;
}

// Bit flags, with kFull the sum of the three. A new step needs the next free bit, 8, and kFull
// raised to include it. kFlat leaves nothing but the gradient fill.
enum Finish { kShadow = 1, kStroke = 2, kGloss = 4, kFull = 7, kFlat = 0 };

// The house look: a soft drop shadow, a top-lit gradient, a darker rim and a glossy cap.
void Body(Canvas& cv, const Geo& g, const Sdf& shape, const Look& l, int finish = kFull) {
    float top = 0, bottom = g.h;
    if (finish & kShadow) {
        // Sampling the shape dy higher draws it dy lower. With s = 100 the shadow falls 3.5 pixels
        // and its edge blurs over 5. It has to be painted first, or it would darken the body.
        float dy = g.s * 0.035f;
        cv.Fill([&](Vec p) { return shape({p.x, p.y - dy}); }, Color{0, 0, 0, 0.3f}, g.s * 0.04f + 1);
    }
    // The gradient spans the canvas between its margins, not the shape, so a small shape shows
    // just the part of the range it sits in.
    cv.Fill(shape, Paint{l.fill, l.fill2, top + g.m, bottom - g.m});
    if (finish & kStroke) {
        // Outline(d + hw, hw) is negative where d lies between -2hw and 0, so the rim grows inward
        // from the edge and never widens the silhouette. With s = 100 it is 5 pixels wide, and the
        // minimum of 1 keeps it at 2 pixels on tiny sprites.
        float hw = std::max(1.0f, g.s * 0.025f);
        cv.Fill([&](Vec p) { return Intersect(Outline(shape(p) + hw, hw), shape(p)); }, l.stroke);
    }
    if (finish & kGloss) {
        // The gloss is a large circle centred just above the canvas, cut by the shape shrunk by 6%
        // of s. On a 100 pixel square the centre is at y = -5 and the radius 75, so the shine ends
        // in a curve at y = 70 and starts 6 pixels in from the edge, clear of the 5 pixel rim.
        Vec cap{g.c.x, g.c.y - g.h * 0.55f};
        float rad = std::max(g.w, g.h) * 0.75f;
        cv.Fill([&](Vec p) { return Intersect(shape(p) + g.s * 0.06f, Circle(p, cap, rad)); },
                Color{1, 1, 1, 0.22f});
    }
}

// Two circles for the lobes, joined with a triangle pointing down. The lobe centres are 0.42 s
// apart with radii of 0.23 s, so they overlap in the middle. Taking 0.02 s off the triangle's
// distance grows it and rounds its corners.
float Heart(Vec p, const Geo& g, float scale = 1) {
    float s = g.s * scale;
    Vec l{g.c.x - 0.21f * s, g.c.y - 0.1f * s}, r{g.c.x + 0.21f * s, g.c.y - 0.1f * s};
    float lobes = Union(Circle(p, l, 0.23f * s), Circle(p, r, 0.23f * s));
    float tip = Polygon(p, {{g.c.x - 0.425f * s, g.c.y - 0.04f * s},
                            {g.c.x + 0.425f * s, g.c.y - 0.04f * s},
                            {g.c.x, g.c.y + 0.4f * s}}) -
                0.02f * s;
    return Union(lobes, tip);
}

// The key is laid out lying flat and the sample point is turned by 45 degrees instead, so the
// boxes below can stay axis-aligned. The parts are the bow with its hole, the shaft and two teeth.
float Key(Vec p, const Geo& g) {
    p = Rotate(p, g.c, kPi / 4);
    Vec bow = g.U(0.27f, 0.5f);
    float d = Subtract(Circle(p, bow, 0.19f * g.s), Circle(p, bow, 0.075f * g.s));
    d = Union(d, Box(p, g.U(0.6f, 0.5f), {0.28f * g.s, 0.055f * g.s}, 0.03f * g.s));
    d = Union(d, Box(p, g.U(0.8f, 0.6f), {0.045f * g.s, 0.1f * g.s}, 0.02f * g.s));
    d = Union(d, Box(p, g.U(0.67f, 0.58f), {0.04f * g.s, 0.07f * g.s}, 0.02f * g.s));
    return d;
}

// The polygon's tips stop at 0.94 r and the outline is then grown by 0.06 r, which rounds the tips
// and brings them back out to r.
float Star(Vec p, Vec c, float r) {
    return Polygon(p, StarPoints(c, r * 0.94f, 0.48f, 5)) - r * 0.06f;
}

// A cut stone seen from the side: a flat top at -0.78 r, the widest point at -0.3 r and the tip at
// 0.9 r below c. DrawGem repeats these fractions for its facets, so change both together.
float Gem(Vec p, Vec c, float r) {
    return Polygon(p, {{c.x - 0.95f * r, c.y - 0.3f * r},
                       {c.x - 0.5f * r, c.y - 0.78f * r},
                       {c.x + 0.5f * r, c.y - 0.78f * r},
                       {c.x + 0.95f * r, c.y - 0.3f * r},
                       {c.x, c.y + 0.9f * r}});
}

// The outline scales with r, but Body takes shadow offset and rim width from g.s, so a small gem
// on a big sprite has as thick a rim as a large one. The facet lines have a minimum half width of
// 0.6 pixels to stay visible on small gems.
void DrawGem(Canvas& cv, const Geo& g, Vec c, float r, const Look& l) {
    Body(
        cv, g, [&](Vec p) { return Gem(p, c, r); }, l, kShadow | kStroke);
    Color facet = Color{1, 1, 1, 0.45f};
    float lw = std::max(0.6f, r * 0.035f);
    cv.Fill(
        [&](Vec p) {
            return Segment(p, {c.x - 0.95f * r, c.y - 0.3f * r}, {c.x + 0.95f * r, c.y - 0.3f * r}, lw);
        },
        facet);
    cv.Fill(
        [&](Vec p) {
            // Both lines run to the bottom tip and are joined before filling. Filled one by one,
            // the translucent white would be laid on twice where they meet and leave a brighter
            // spot.
            float a = Segment(p, {c.x - 0.35f * r, c.y - 0.3f * r}, {c.x, c.y + 0.9f * r}, lw);
            float b = Segment(p, {c.x + 0.35f * r, c.y - 0.3f * r}, {c.x, c.y + 0.9f * r}, lw);
            return Union(a, b);
        },
        facet);
    cv.Fill(
        [&](Vec p) {
            return Polygon(p, {{c.x - 0.5f * r, c.y - 0.78f * r},
                               {c.x, c.y - 0.78f * r},
                               {c.x - 0.35f * r, c.y - 0.3f * r}});
        },
        Color{1, 1, 1, 0.35f});
}

// A gun in side view, muzzle to the right, made of rounded parts in unit coordinates.
struct Part {
    // One rounded box: centre, half sizes, rotation in radians and corner radius. All but the
    // rotation are fractions of the area inside the margins, and DrawGun turns them into pixels.
    float x, y, hw, hh, rot, r;
};

// The first part must be the gun's main body, because DrawGun places the stripe and the tier pips
// on it. A kind that matches no name here gets the handgun's parts, so the list is never empty.
std::vector<Part> GunParts(const std::string& kind) {
    if (kind == "smg")
        return {{0.5f, 0.42f, 0.3f, 0.09f, 0, 0.03f},
                {0.86f, 0.41f, 0.08f, 0.035f, 0, 0.01f},
                {0.33f, 0.6f, 0.05f, 0.13f, 0.25f, 0.03f},
                {0.55f, 0.62f, 0.04f, 0.14f, 0, 0.02f},
                {0.15f, 0.45f, 0.08f, 0.06f, 0, 0.02f}};
    if (kind == "rifle")
        return {{0.45f, 0.43f, 0.27f, 0.08f, 0, 0.03f},    {0.84f, 0.42f, 0.13f, 0.03f, 0, 0.01f},
                {0.38f, 0.6f, 0.045f, 0.12f, 0.3f, 0.02f}, {0.53f, 0.62f, 0.045f, 0.13f, -0.25f, 0.02f},
                {0.12f, 0.48f, 0.1f, 0.08f, 0.15f, 0.03f}, {0.45f, 0.31f, 0.1f, 0.03f, 0, 0.015f}};
    if (kind == "shotgun")
        return {{0.5f, 0.42f, 0.34f, 0.075f, 0, 0.03f},
                {0.62f, 0.53f, 0.22f, 0.04f, 0, 0.02f},
                {0.3f, 0.58f, 0.05f, 0.12f, 0.35f, 0.03f},
                {0.1f, 0.5f, 0.1f, 0.08f, 0.2f, 0.04f}};
    if (kind == "sniper")
        return {{0.42f, 0.45f, 0.24f, 0.07f, 0, 0.03f}, {0.82f, 0.44f, 0.16f, 0.025f, 0, 0.01f},
                {0.42f, 0.3f, 0.16f, 0.05f, 0, 0.05f},  {0.36f, 0.61f, 0.045f, 0.11f, 0.3f, 0.02f},
                {0.1f, 0.5f, 0.1f, 0.09f, 0.1f, 0.04f}, {0.62f, 0.6f, 0.015f, 0.1f, -0.4f, 0.01f}};
    if (kind == "blaster")
        return {{0.46f, 0.42f, 0.28f, 0.13f, 0, 0.1f},
                {0.82f, 0.42f, 0.1f, 0.07f, 0, 0.05f},
                {0.93f, 0.42f, 0.03f, 0.1f, 0, 0.02f},
                {0.34f, 0.64f, 0.06f, 0.13f, 0.25f, 0.04f},
                {0.52f, 0.26f, 0.12f, 0.04f, 0, 0.04f}};
    // handgun
    return {{0.52f, 0.4f, 0.3f, 0.1f, 0, 0.03f},
            {0.32f, 0.62f, 0.075f, 0.17f, 0.3f, 0.04f},
            {0.5f, 0.55f, 0.07f, 0.04f, 0, 0.04f}};
}

// An explicit kind wins, then the first kind found inside the sprite's name, then the index.
// "rifle2" gives rifle, and a name without any kind at index 7 gives smg, since 7 % 6 is 1. The
// index must not be negative, as it goes straight into the array.
std::string GunKind(const Recipe& r) {
    std::string kind = r.Param("kind", "auto");
    if (kind != "auto") return kind;
    for (const char* k : {"handgun", "smg", "rifle", "shotgun", "sniper", "blaster"}) {
        if (r.name.find(k) != std::string::npos) return k;
    }
    static const char* cycle[] = {"handgun", "smg", "rifle", "shotgun", "sniper", "blaster"};
    return cycle[r.index % 6];
}

// The tier within a kind (handgun1..4): its name's last digit, 1 when there is none.
int GunTier(const Recipe& r) {
    // "handgun3" gives 3. A final 0 counts as no digit, and digits above 4 are returned as they
    // are, so callers have to limit them.
    if (!r.name.empty() && r.name.back() >= '1' && r.name.back() <= '9') return r.name.back() - '0';
    return 1;
}

void DrawGun(Canvas& cv, const Geo& g, const Recipe& r) {
    // Each tier of a kind is forged in its own metal (steel, bronze, silver, gold), so the guns of
    // one kind tell apart at a glance, at the size of a board slot too.
    static const char* const kTierMetal[] = {"#5C6679", "#A0683A", "#B9C2D2", "#E3B53C"};
    const int tier = GunTier(r);
    // The metal is the default fill, so a fill in the recipe replaces it. The clamp keeps the
    // index within the four metals: tier 7 uses the last one.
    Look l = LookOf(r, kTierMetal[std::clamp(tier, 1, 4) - 1]);
    Color accent = ResolveColor(r.Param("accent", "auto"), r.member, r.index);
    auto parts = GunParts(GunKind(r));
    // Parts are laid out on the full sprite (guns are wide), not its centred square.
    auto at = [&](const Part& q, Vec p) {
        // Width and height scale separately. On a 200 by 100 canvas the margin is 6 and the area
        // 188 by 88, so the handgun's main part at (0.52, 0.4) is centred at about (103.8, 41.2).
        Vec c{g.m + q.x * (g.w - 2 * g.m), g.m + q.y * (g.h - 2 * g.m)};
        float sx = g.w - 2 * g.m, sy = g.h - 2 * g.m;
        // Turning the sample by -rot about the part's own centre turns the box by rot without
        // moving it. The corner radius follows the shorter side, so corners stay round on a wide
        // canvas.
        return Box(Rotate(p, c, -q.rot), c, {q.hw * sx, q.hh * sy}, q.r * std::min(sx, sy));
    };
    // The parts are merged into one distance before Body sees them, so shadow and rim follow the
    // whole gun and not each piece. The lambda holds references to locals, which is fine because
    // the canvas keeps pixels and not shapes, but it must not outlive this call.
    Sdf body = [&](Vec p) {
        float d = 1e9f;
        for (auto& q : parts) d = Union(d, at(q, p));
        return d;
    };
    Body(cv, g, body, l);
    // A coloured stripe on the main part says the gun's tier at a glance.
    Part stripe = parts[0];
    // The stripe is a copy of the main part at 80% of its length and 30% of its height, so it
    // follows whatever layout the kind has.
    stripe.hh *= 0.3f;
    stripe.hw *= 0.8f;
    cv.Fill([&](Vec p) { return at(stripe, p); }, accent);
    // And counted in pips along the main part.
    for (int i = 0; i < std::min(tier, 4); ++i) {
        // Pips start at 70% of the half length left of the main part's centre and step right by
        // 0.08 of the area's width. For a handgun that is x = 0.31, 0.39, 0.47 and 0.55. They come
        // after the stripe so that they stay on top of it.
        Vec d{g.m + (parts[0].x - parts[0].hw * 0.7f + i * 0.08f) * (g.w - 2 * g.m),
              g.m + (parts[0].y - parts[0].hh * 0.55f) * (g.h - 2 * g.m)};
        cv.Fill([&](Vec p) { return Circle(p, d, g.s * 0.035f); }, l.detail);
    }
}

// Head, stem and flag are joined and filled once, so a translucent colour, such as the 0.95 alpha
// of song icons, does not build up where they overlap.
void DrawNote(Canvas& cv, Vec c, float s, const Color& col) {
    cv.Fill(
        [&](Vec p) {
            float head = Circle(Rotate(p, {c.x - 0.12f * s, c.y + 0.2f * s}, 0.35f),
                                {c.x - 0.12f * s, c.y + 0.2f * s}, 0.12f * s);
            float stem = Box(p, {c.x - 0.01f * s, c.y - 0.05f * s}, {0.03f * s, 0.26f * s}, 0.01f * s);
            float flag = Segment(p, {c.x, c.y - 0.3f * s}, {c.x + 0.18f * s, c.y - 0.12f * s}, 0.045f * s);
            return Union(Union(head, stem), flag);
        },
        col);
}

void DrawSongIcon(Canvas& cv, const Geo& g, const Recipe& r) {
    // A numeric member is the seed, so a song keeps its icon when its place in the list changes.
    // Other members fall back to the index.
    int seed = IsInteger(r.member) ? std::stoi(r.member) : r.index;
    const auto& acc = Accents();
    Color a =
        r.params.count("fill") ? ResolveColor(r.Param("fill"), r.member, r.index) : acc[seed % acc.size()];
    // The step of 3 spreads the second colour over the table: seed 1 pairs pink with cyan. For
    // seed 3 both picks land on entry 3, and the darkening by 0.7 is what still makes a gradient.
    Color b = acc[(seed * 3 + 2) % acc.size()].Scaled(0.7f);
    Sdf tile = [&](Vec p) { return Box(p, g.c, {g.w / 2 - g.m, g.h / 2 - g.m}, g.s * 0.18f); };
    Body(cv, g, tile, Look{a, b, a.Scaled(0.5f), {1, 1, 1, 1}}, kShadow | kStroke);
    // Rings of a record, their count varying by song so icons stay apart at a glance.
    int rings = 2 + seed % 3;
    for (int i = 0; i < rings; ++i) {
        float rad = g.s * (0.2f + 0.07f * i);
        cv.Fill(
            [&](Vec p) {
                // The rings are centred low and to the right at 0.62, and the fourth has a radius
                // of 0.41 s, which reaches past the tile. Intersecting with the tile cuts them off
                // at its edge.
                return Intersect(Outline(Circle(p, g.U(0.62f, 0.62f), rad), g.s * 0.012f), tile(p));
            },
            Color{1, 1, 1, 0.25f});
    }
    DrawNote(cv, g.U(0.5f, 0.5f), g.s * 0.78f, {1, 1, 1, 0.95f});
}

void DrawCharm(Canvas& cv, const Geo& g, const Recipe& r) {
    Look l = LookOf(r, "auto");
    Vec top = g.U(0.5f, 0.18f);
    // The hanging loop goes first so the body covers its lower end. Its outer edge reaches 0.18 +
    // 0.07 + 0.022 = 0.272 down the square and the round body starts at 0.26, so the two join
    // without a gap.
    cv.Fill([&](Vec p) { return Outline(Circle(p, top, g.s * 0.07f), g.s * 0.022f); },
            Palette().at("silver"));
    Vec c = g.U(0.5f, 0.56f);
    float rad = g.s * 0.3f;
    // Four body forms in turn: member "6" gives form 2, the shield, and "7" gives the star.
    int form = IsInteger(r.member) ? std::stoi(r.member) % 4 : r.index % 4;
    Sdf body = [&, form](Vec p) -> float {
        switch (form) {
            case 0:
                return Circle(p, c, rad);
            case 1:
                // With six tips, valleys at 0.87 of the tip radius lie almost on the straight line
                // between neighbouring tips, since cos 30° is about 0.866. The result is a hexagon
                // with practically straight sides.
                return Polygon(p, StarPoints(c, rad * 1.1f, 0.87f, 6, kPi / 6)) - g.s * 0.02f;
            case 2:
                return Polygon(p, {{c.x - rad, c.y - rad * 0.8f},
                                   {c.x + rad, c.y - rad * 0.8f},
                                   {c.x + rad * 0.85f, c.y + rad * 0.2f},
                                   {c.x, c.y + rad * 1.05f},
                                   {c.x - rad * 0.85f, c.y + rad * 0.2f}}) -
                       g.s * 0.02f;
            default:
                return Star(p, c, rad * 1.15f);
        }
    };
    Body(cv, g, body, l);
    // The gem takes its rim from the charm and a gradient from white to a half-white tint of the
    // charm's fill, so it stands out from the body it sits on.
    DrawGem(cv, g, {c.x, c.y - rad * 0.05f}, rad * 0.42f,
            Look{{1, 1, 1, 1}, l.fill.Mix({1, 1, 1, 1}, 0.5f), l.stroke, l.detail});
}

void DrawIcon(Canvas& cv, const Geo& g, const Recipe& r) {
    const std::string& s = r.shape;
    Look l = LookOf(r, "white");
    // Icons are flat unless the recipe says "full"; other values count as flat.
    int finish = r.Param("finish", "flat") == "full" ? kFull : kFlat;
    // The shapes below capture u and k by reference and run in the Body call at the end, after
    // their branch has closed. That is why both are declared out here.
    auto u = [&](float x, float y) { return g.U(x, y); };
    float k = g.s;
    // Stays empty until a branch sets it, and calling an empty std::function throws. A name added
    // to ShapeNames therefore needs a branch here or in DrawRecipe.
    Sdf d;
    if (s == "home") {
        d = [&](Vec p) {
            float roof = Polygon(p, {u(0.5f, 0.12f), u(0.9f, 0.5f), u(0.1f, 0.5f)}) - k * 0.02f;
            float wall = Box(p, u(0.5f, 0.64f), {0.28f * k, 0.24f * k}, 0.04f * k);
            // The door reaches down to 0.89 while the wall ends at 0.88, so the cut runs out
            // through the bottom edge and leaves no sliver of wall under it.
            return Subtract(Union(roof, wall), Box(p, u(0.5f, 0.76f), {0.08f * k, 0.13f * k}, 0.03f * k));
        };
    } else if (s == "gear") {
        d = [&](Vec p) {
            Vec c = u(0.5f, 0.5f);
            float ring = Circle(p, c, 0.28f * k);
            for (int i = 0; i < 8; ++i) {
                // One tooth is described, at the top, and the sample is turned in steps of 45
                // degrees to repeat it eight times. The tooth reaches down to 0.25 and the disc's
                // top is at 0.22, so they overlap.
                Vec q = Rotate(p, c, i * kPi / 4);
                ring = Union(ring, Box(q, u(0.5f, 0.17f), {0.07f * k, 0.08f * k}, 0.02f * k));
            }
            return Subtract(ring, Circle(p, c, 0.12f * k));
        };
    } else if (s == "shop") {
        d = [&](Vec p) {
            float bag = Box(p, u(0.5f, 0.6f), {0.32f * k, 0.26f * k}, 0.07f * k);
            // The last term is negative above the line y = 0.4 and cuts the ring there. The bag's
            // top is at 0.34, so the cut ends are hidden inside the bag.
            float handle =
                Intersect(Outline(Circle(p, u(0.5f, 0.34f), 0.15f * k), 0.035f * k), p.y - u(0, 0.4f).y);
            return Union(bag, handle);
        };
    } else if (s == "search") {
        d = [&](Vec p) {
            // The ring covers radii from 0.16 to 0.28. The handle starts about 0.255 from the
            // centre with a half width of 0.07, so its round end stops near 0.185 and does not
            // show inside the glass.
            float lens = Outline(Circle(p, u(0.42f, 0.42f), 0.22f * k), 0.06f * k);
            return Union(lens, Segment(p, u(0.6f, 0.6f), u(0.84f, 0.84f), 0.07f * k));
        };
    } else if (s == "lock") {
        d = [&](Vec p) {
            float body = Box(p, u(0.5f, 0.64f), {0.3f * k, 0.24f * k}, 0.06f * k);
            float shackle =
                Intersect(Outline(Circle(p, u(0.5f, 0.38f), 0.18f * k), 0.05f * k), p.y - u(0, 0.5f).y);
            shackle = Union(shackle,
                            Intersect(Outline(Box(p, u(0.5f, 0.45f), {0.18f * k, 0.08f * k}, 0), 0.05f * k),
                                      Box(p, u(0.5f, 0.47f), {0.24f * k, 0.06f * k}, 0)));
            return Subtract(Union(body, shackle), Circle(p, u(0.5f, 0.62f), 0.05f * k));
        };
    } else if (s == "check") {
        d = [&](Vec p) {
            // The two strokes share the point (0.42, 0.74), so their round ends merge into a
            // closed joint.
            return Union(Segment(p, u(0.2f, 0.52f), u(0.42f, 0.74f), 0.08f * k),
                         Segment(p, u(0.42f, 0.74f), u(0.82f, 0.3f), 0.08f * k));
        };
    } else if (s == "close") {
        d = [&](Vec p) {
            return Union(Segment(p, u(0.25f, 0.25f), u(0.75f, 0.75f), 0.08f * k),
                         Segment(p, u(0.75f, 0.25f), u(0.25f, 0.75f), 0.08f * k));
        };
    } else if (s == "plus") {
        d = [&](Vec p) {
            return Union(Segment(p, u(0.5f, 0.2f), u(0.5f, 0.8f), 0.09f * k),
                         Segment(p, u(0.2f, 0.5f), u(0.8f, 0.5f), 0.09f * k));
        };
    } else if (s == "arrow") {
        const bool left = r.Param("dir") == "left";  // back buttons point the way back
        // left is captured by value because it belongs to this branch and is gone when Body runs
        // the shape. Mirroring the sample about the centre flips the arrow: on a 100 pixel square,
        // x = 30 reads the shape at x = 70.
        d = [&, left](Vec p) {
            if (left) p.x = 2 * g.c.x - p.x;
            return Polygon(p, {u(0.15f, 0.38f), u(0.55f, 0.38f), u(0.55f, 0.18f), u(0.88f, 0.5f),
                               u(0.55f, 0.82f), u(0.55f, 0.62f), u(0.15f, 0.62f)}) -
                   0.02f * k;
        };
    } else if (s == "video") {
        d = [&](Vec p) {
            float cam = Box(p, u(0.42f, 0.5f), {0.28f * k, 0.2f * k}, 0.06f * k);
            return Union(cam, Polygon(p, {u(0.68f, 0.5f), u(0.9f, 0.3f), u(0.9f, 0.7f)}) - 0.02f * k);
        };
    } else if (s == "note") {
        // Returns before Body, so a note has neither gradient nor rim and ignores the finish
        // setting.
        DrawNote(cv, g.c, k, l.fill);
        return;
    }
    Body(cv, g, d, l, finish);
}

}  // namespace

// The names IsShape accepts. DrawRecipe tests its own branches first and consults this list just
// to pass the remaining names on to DrawIcon, so a new icon there is unreachable until it is
// listed here.
const std::vector<std::string>& ShapeNames() {
    static const std::vector<std::string> names = {
        "solid", "circle", "ring", "roundrect", "button", "panel", "bar",      "frame",    "star",
        "heart", "key",    "coin", "diamond",   "gun",    "fire",  "charm",    "songicon", "note",
        "home",  "gear",   "shop", "search",    "lock",   "check", "close",    "plus",     "arrow",
        "video", "play",   "stop", "badge",     "chest",  "road",  "vignette", "cracks"};
    return names;
}

bool IsShape(const std::string& shape) {
    const auto& n = ShapeNames();
    return std::find(n.begin(), n.end(), shape) != n.end();
}

// The forms are tried in a fixed order: hex, palette name, rarity number, "auto". A text that fits
// none of them throws.
Color ResolveColor(const std::string& text, const std::string& member, int index) {
    if (auto hex = ParseHexColor(text)) return *hex;
    if (auto it = Palette().find(text); it != Palette().end()) return it->second;
    if (IsInteger(text)) {
        int v = std::stoi(text);
        // Numbers past the table wrap round: "7" is green again, as (7 - 1) % 6 is 0. "0" is not a
        // rarity and falls through to the error.
        if (v >= 1) return Rarity()[(v - 1) % Rarity().size()];
    }
    if (text == "auto") {
        if (IsInteger(member)) {
            int v = std::stoi(member);
            // Under "auto", members 1 to 6 take their rarity colour. Others take an accent by
            // their own number, so member "9" gets entry 1, pink, and the index is used just for
            // members that are not numbers.
            if (v >= 1 && v <= 6) return Rarity()[v - 1];
            return Accents()[v % Accents().size()];
        }
        return Accents()[index % Accents().size()];
    }
    throw ListError("unknown colour '" + text + "'");
}

// Each branch resolves its colours before its first fill, so an unknown colour throws with the
// canvas still untouched. Apart from "road" and a plain "solid", which clear the canvas, shapes
// are composited over what is already there.
void DrawRecipe(Canvas& cv, const Recipe& r) {
    const std::string& s = r.shape;
    Geo g(cv);
    if (s == "solid") {
        const Color top = ResolveColor(r.Param("fill", "white"), r.member, r.index);
        const std::string bottom = r.Param("fill2");
        if (bottom.empty())
            cv.Clear(top);
        else  // a wash from top to bottom
            cv.Fill(
                [&](Vec p) {
                    // The half sizes are the full width and height, so the box is twice the canvas
                    // and its soft edge falls out of sight.
                    return Box(p, g.c, {g.w, g.h}, 0);
                },
                Paint{top, ResolveColor(bottom, r.member, r.index), 0, g.h});
    } else if (s == "circle") {
        Body(
            cv, g, [&](Vec p) { return Circle(p, g.c, g.s / 2 - g.m); }, LookOf(r, "blue"));
    } else if (s == "ring") {
        // w is half the stroke's width. With s = 100 and the default it is 6, the middle of the
        // stroke has radius 50 - 3 - 6 = 41, and the ring covers 35 to 47. A wider stroke grows
        // inward and the outer edge stays put.
        float w = r.Number("w", 0.12f) * g.s / 2;
        Look l = LookOf(r, "white");
        cv.Fill([&](Vec p) { return Outline(Circle(p, g.c, g.s / 2 - g.m / 2 - w), w); },
                Paint{l.fill, l.fill2, 0, g.h});
    } else if (s == "roundrect" || s == "button" || s == "panel" || s == "bar") {
        float rad = s == "bar" ? g.h : r.Number("r", s == "panel" ? 0.12f : 0.22f) * g.s;
        float mx = s == "bar" ? 1 : g.m, my = s == "bar" ? 1 : g.m;
        Sdf box = [&](Vec p) { return Box(p, g.c, {g.w / 2 - mx, g.h / 2 - my}, rad); };
        int finish = s == "button"  ? kFull
                     : s == "panel" ? (kShadow | kStroke)
                     : s == "bar"   ? kFlat
                                    : (kStroke | kGloss);
        // For these shapes a finish in the recipe replaces the default, and any value but "flat"
        // means full, the reverse of the fallback in DrawIcon.
        if (r.params.count("finish")) finish = r.Param("finish") == "flat" ? kFlat : kFull;
        Body(cv, g, box, LookOf(r, s == "panel" ? "#F4F6FB" : "blue"), finish);
    } else if (s == "road") {
        // Seen from above: a faint surface, solid edges and dashed lines between three lanes.
        Look l = LookOf(r, "white");
        cv.Clear(l.fill2);
        // Both are half widths. The edge boxes are centred one half width in from the side, so on
        // a 200 pixel road each stripe covers exactly the outer 8 pixels.
        const float edge = std::max(2.f, g.w * 0.02f), lane = std::max(1.5f, g.w * 0.008f);
        cv.Fill([&](Vec p) { return Box(p, {edge, g.c.y}, {edge, g.h}, 0); }, l.fill);
        cv.Fill([&](Vec p) { return Box(p, {g.w - edge, g.c.y}, {edge, g.h}, 0); }, l.fill);
        // Eight periods fill the height, each a quarter gap, half a dash and a quarter gap. At 160
        // high the marks run from 5 to 15, 25 to 35 and so on to 155, so copies stacked vertically
        // join with the same 10 pixel gap.
        const float dash = g.h / 8;
        for (float x : {g.w / 3, 2 * g.w / 3})
            for (float y = dash / 4; y < g.h; y += dash)
                cv.Fill(
                    [&](Vec p) {
                        return Box(p, {x, y + dash / 4}, {lane, dash / 4}, lane);
                    },
                    l.fill.WithAlpha(l.fill.a * 0.6f));
    } else if (s == "vignette") {
        // A glow along the edges of whatever it is stretched over, clear in the middle: a flash
        // over the whole view must leave the road and its blocks readable. `band` is the glow's
        // depth as a share of the sprite's width; `stretch` how much taller than wide the sprite
        // is drawn, so the glow is as deep at the top and bottom as at the sides.
        const Color fill = ResolveColor(r.Param("fill", "red"), r.member, r.index);
        // Dividing by stretch makes up for the later scaling: 100 pixels wide with the default
        // band gives bx = 16, and a stretch of 2 gives by = 8, which shows as 16 once drawn twice
        // as tall. The lower limit of 0.1 prevents a division by zero.
        const float bx = r.Number("band", 0.16f) * g.w, by = bx / std::max(0.1f, r.Number("stretch", 1.f));
        constexpr float k = 48;  // distances in units of the band, scaled so a fill pixel is a unit
        cv.Fill(
            [&](Vec p) {
                // n is the distance to the nearest side in bands: 0 on the edge, 1 at the glow's
                // inner end. The value returned then runs from -24 to 24, a span equal to the
                // softness k passed to the fill.
                const float n = std::min(std::min(p.x, g.w - p.x) / bx, std::min(p.y, g.h - p.y) / by);
                return (n - 0.5f) * k;
            },
            fill, k);
    } else if (s == "cracks") {
        // Thin jagged cracks running in from two corners, the middle left clear.
        const Color fill = ResolveColor(r.Param("fill", "white"), r.member, r.index);
        const float lw = std::max(1.f, g.s * 0.011f);
        struct Ray {
            Vec from;
            float angle, length;
        };
        std::vector<std::vector<Vec>> lines;
        // Angles are in radians with y pointing down. Those from 0.2 to 1.4 lead right and down
        // from the top left corner, and those from 3.35 to 4.55 lead left and up from the bottom
        // right. Lengths are shares of s.
        const Ray rays[] = {{{0, 0}, 0.2f, 0.42f},      {{0, 0}, 0.6f, 0.34f},     {{0, 0}, 1.0f, 0.4f},
                            {{0, 0}, 1.4f, 0.36f},      {{g.w, g.h}, 3.35f, 0.4f}, {{g.w, g.h}, 3.75f, 0.32f},
                            {{g.w, g.h}, 4.15f, 0.38f}, {{g.w, g.h}, 4.55f, 0.36f}};
        for (const Ray& ray : rays) {
            std::vector<Vec> v{ray.from};
            const int steps = 5;
            for (int i = 1; i <= steps; ++i) {
                // With s = 100 the first ray's points lie 8.4, 16.8, 25.2, 33.6 and 42 pixels out.
                // The angle swings to +0.18 and -0.14 in turn, so the zigzag widens with distance
                // from the corner.
                const float t = ray.length * g.s * float(i) / steps;
                const float jag = (i % 2 ? 0.18f : -0.14f);
                v.push_back(
                    {ray.from.x + std::cos(ray.angle + jag) * t, ray.from.y + std::sin(ray.angle + jag) * t});
            }
            lines.push_back(std::move(v));
        }
        cv.Fill(
            [&](Vec p) {
                // All segments are reduced to one distance and filled once, so a translucent fill
                // is not laid on twice where the cracks crowd together at a corner.
                float d = 1e9f;
                for (const auto& v : lines)
                    for (size_t i = 1; i < v.size(); ++i) d = std::min(d, Segment(p, v[i - 1], v[i], lw));
                return d;
            },
            fill);
    } else if (s == "frame") {
        Look l = LookOf(r, "auto");
        Sdf outer = [&](Vec p) { return Box(p, g.c, {g.w / 2 - g.m, g.h / 2 - g.m}, g.s * 0.16f); };
        Body(cv, g, outer, Look{l.fill.Mix({1, 1, 1, 1}, 0.25f), l.fill.Scaled(0.7f), l.stroke, l.detail},
             kShadow | kStroke);
        // Leaves a border 9 pixels wide at s = 100. The inner panel is translucent and painted
        // over the outer tile, so the tile's gradient shows through it; it is not a hole.
        float inset = g.s * 0.09f;
        cv.Fill(
            [&](Vec p) {
                return Box(p, g.c, {g.w / 2 - g.m - inset, g.h / 2 - g.m - inset}, g.s * 0.1f);
            },
            Paint{l.fill.Scaled(0.55f).WithAlpha(0.55f), l.fill.Scaled(0.35f).WithAlpha(0.7f), 0, g.h});
    } else if (s == "star") {
        Body(
            cv, g,
            [&](Vec p) {
                return Star(p, {g.c.x, g.c.y + g.s * 0.03f}, g.s / 2 - g.m);
            },
            LookOf(r, "gold"));
    } else if (s == "heart") {
        Body(
            cv, g, [&](Vec p) { return Heart(p, g); }, LookOf(r, "red"));
    } else if (s == "key") {
        Body(
            cv, g, [&](Vec p) { return Key(p, g); }, LookOf(r, "gold"));
    } else if (s == "coin") {
        Look l = LookOf(r, "gold", "#C98A10");
        Body(
            cv, g, [&](Vec p) { return Circle(p, g.c, g.s / 2 - g.m); }, l);
        cv.Fill([&](Vec p) { return Outline(Circle(p, g.c, g.s * 0.32f), g.s * 0.02f); },
                l.detail.WithAlpha(0.8f));
        cv.Fill([&](Vec p) { return Star(p, g.c, g.s * 0.2f); }, l.detail.WithAlpha(0.85f));
    } else if (s == "diamond") {
        Look l = LookOf(r, "cyan");
        // The clamp guards the index into order as well as the number of gems, so 0 draws one gem
        // and 9 draws six.
        int count = std::clamp(int(r.Number("count", 1)), 1, 6);
        // A pile: the gems settle in rows, bigger piles have smaller gems.
        static const Vec spots[6] = {{0.5f, 0.5f}, {0.3f, 0.62f},  {0.7f, 0.62f},
                                     {0.5f, 0.4f}, {0.15f, 0.72f}, {0.85f, 0.72f}};
        // Row count - 1 lists the spots back to front, and the loop reads its first count entries.
        // For three gems the lower two, 1 and 2, come first, and spot 3 is drawn over them.
        static const int order[6][6] = {{0},          {1, 2},          {1, 2, 3},
                                        {1, 2, 3, 0}, {4, 5, 1, 2, 3}, {4, 5, 1, 2, 3, 0}};
        float rad = g.s * (count == 1 ? 0.42f : count <= 3 ? 0.27f : 0.22f);
        for (int i = 0; i < count; ++i) {
            Vec spot = spots[order[count - 1][i]];
            if (count == 1) spot = {0.5f, 0.48f};
            DrawGem(cv, g, g.U(spot.x, spot.y), rad, l);
        }
    } else if (s == "gun") {
        DrawGun(cv, g, r);
    } else if (s == "fire") {
        Look l = LookOf(r, "orange");
        Color core = l.fill.Mix({1, 1, 1, 1}, 0.6f);
        // An eight-tipped star looks the same after 45 degrees, and four steps of 11.25 degrees
        // make up exactly that. Indices 0 to 3 therefore play as a loop without a jump.
        float rot = (r.index % 4) * kPi / 16;
        cv.Fill([&](Vec p) { return Polygon(p, StarPoints(g.c, g.s / 2 - g.m / 2, 0.45f, 8, rot)) - 1; },
                l.fill.WithAlpha(0.35f), g.s * 0.05f);
        cv.Fill([&](Vec p) { return Polygon(p, StarPoints(g.c, g.s * 0.38f, 0.5f, 8, rot)); }, l.fill);
        // Turned by half the spacing between tips, so the core's tips point into the valleys of
        // the star behind it.
        cv.Fill([&](Vec p) { return Polygon(p, StarPoints(g.c, g.s * 0.24f, 0.55f, 8, rot + kPi / 8)); },
                core);
        cv.Fill([&](Vec p) { return Circle(p, g.c, g.s * 0.1f); }, Color{1, 1, 1, 1}, g.s * 0.05f);
    } else if (s == "charm") {
        DrawCharm(cv, g, r);
    } else if (s == "songicon") {
        DrawSongIcon(cv, g, r);
    } else if (s == "play" || s == "stop") {
        Look l = LookOf(r, "green");
        Body(
            cv, g, [&](Vec p) { return Circle(p, g.c, g.s / 2 - g.m); }, l);
        cv.Fill(
            [&](Vec p) {
                if (s == "stop") return Box(p, g.c, {g.s * 0.14f, g.s * 0.14f}, g.s * 0.03f);
                // The triangle reaches from 0.4 to 0.72, right of the middle by its extent, but
                // its centre of mass is at about 0.507, so it looks centred in the disc.
                return Polygon(p, {g.U(0.4f, 0.3f), g.U(0.72f, 0.5f), g.U(0.4f, 0.7f)}) - g.s * 0.02f;
            },
            l.detail);
    } else if (s == "badge") {
        // Difficulty: a pill with one chevron per level, packed at its left end so the level's
        // name can be written over the rest of it.
        Look l = LookOf(r, "green");
        Sdf pill = [&](Vec p) { return Box(p, g.c, {g.w / 2 - g.m, g.h / 2 - g.m}, g.h); };
        Body(cv, g, pill, l);
        int level = std::clamp(int(r.Number("level", 1)), 1, 5);
        // On a wide badge 100 high the chevrons sit at x = 48, 70, 92, 114 and 136, and the fifth
        // ends at 149. The spacing follows the height alone, so a level 5 badge must be clearly
        // wider than one and a half times its height.
        float step = g.h * 0.22f, x0 = g.m + g.h * 0.42f;
        for (int i = 0; i < level; ++i) {
            float x = x0 + i * step;
            cv.Fill(
                [&](Vec p) {
                    return Union(Segment(p, {x - g.h * 0.1f, g.c.y - g.h * 0.18f}, {x + g.h * 0.08f, g.c.y},
                                         g.h * 0.05f),
                                 Segment(p, {x + g.h * 0.08f, g.c.y}, {x - g.h * 0.1f, g.c.y + g.h * 0.18f},
                                         g.h * 0.05f));
                },
                l.detail);
        }
    } else if (s == "chest") {
        Look l = LookOf(r, "brown", "gold");
        Body(
            cv, g,
            [&](Vec p) {
                return Box(p, g.U(0.5f, 0.58f), {0.4f * g.s, 0.28f * g.s}, 0.06f * g.s);
            },
            l);
        // The lid's band is as wide as the box and crosses it below the rounded corners, so its
        // ends are flush with the sides and cover the rim there. The lock is drawn next, on top of
        // the band.
        cv.Fill([&](Vec p) { return Box(p, g.U(0.5f, 0.46f), {0.4f * g.s, 0.025f * g.s}, 0); }, l.detail);
        cv.Fill(
            [&](Vec p) {
                return Box(p, g.U(0.5f, 0.5f), {0.07f * g.s, 0.1f * g.s}, 0.02f * g.s);
            },
            l.detail);
    } else if (IsShape(s)) {
        // Reached by listed names that no branch above has taken, which are the interface icons.
        DrawIcon(cv, g, r);
    } else {
        throw ListError("unknown shape '" + s + "' for sprite '" + r.name + "'");
    }
}

}  // namespace art
