#include "engine/sdl/SceneRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Renderers.h"
#include "engine/text/ArabicShaping.h"
#include "engine/ui/CameraImage.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

namespace engine::sdl {
namespace {

// Our sprites are drawn at 100 picture pixels per world unit.
constexpr float kPixelsPerUnit = 100;

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f));
}
SDL_Color ToSdlColor(Color c, float alphaScale = 1) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * alphaScale)};
}
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Where a canvas's world points land on the screen: camera-mode and overlay canvases through the
// canvas itself (the canvas fits its camera), world-space canvases through the main camera.
struct Projector {
    const Canvas* canvas = nullptr;
    Camera* camera = nullptr;
    Vec2 operator()(Vec3 world) const {
        if (camera) return camera->WorldToScreenPoint(world).xy();
        return canvas->CanvasToScreenPoint(world);
    }
};

// The point where a ray from `c` at `deg` leaves the unit square.
Vec2 RayToUnitSquare(Vec2 c, float deg) {
    float dx = std::cos(deg * kDeg2Rad), dy = std::sin(deg * kDeg2Rad);
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -c.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -c.y / dy);
    return {Clamp01(c.x + dx * t), Clamp01(c.y + dy * t)};
}

// The filled part of a radial image as a fan in unit-square coordinates (first point the centre).
void RadialFan(Image::FillMethod method, int origin, bool clockwise, float amount, std::vector<Vec2>& fan) {
    Vec2 centre;
    float start = 0, sweep = 360;
    origin &= 3;
    if (method == Image::FillMethod::Radial360) {
        static const float starts[4] = {-90, 0, 90, 180};
        centre = {0.5f, 0.5f};
        start = starts[origin];
    } else if (method == Image::FillMethod::Radial180) {
        static const Vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static const float starts[4] = {180, 90, 0, -90};
        centre = centres[origin];
        start = starts[origin];
        sweep = 180;
    } else {
        static const Vec2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static const float starts[4] = {90, 0, -90, 180};
        centre = centres[origin];
        start = starts[origin];
        sweep = 90;
    }
    float dir = -1;
    if (!clockwise) {
        start -= sweep;
        dir = 1;
    }
    const float total = Clamp01(amount) * sweep;
    // Samples along the sweep plus the square's corners inside it, so corners stay sharp.
    std::array<float, 80> steps{};
    size_t n = 0;
    for (float t = 0; t < total && n < 74; t += 5) steps[n++] = t;
    steps[n++] = total;
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vec2 k : corners) {
        if (k == centre) continue;
        float a = std::atan2(k.y - centre.y, k.x - centre.x) * kRad2Deg;
        float t = std::fmod((a - start) * dir + 720.f, 360.f);
        if (t > 0 && t < total) steps[n++] = t;
    }
    std::sort(steps.begin(), steps.begin() + static_cast<long>(n));
    fan.clear();
    fan.push_back(centre);
    for (size_t i = 0; i < n; ++i) fan.push_back(RayToUnitSquare(centre, start + dir * steps[i]));
}

// Arabic letters in their base forms and none in presentation forms: text nobody shaped, such as
// a language's own name typed into a template. Shaped text may keep a base letter that has no
// joined form (a lone hamza, "شراء"), and must not be shaped twice: that would reverse it back.
bool NeedsShaping(const std::string& utf8) {
    bool base = false, shaped = false;
    ForEachCodePoint(utf8, [&](char32_t c) {
        if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) shaped = true;
        if (c >= 0x0621 && c <= 0x064A) base = true;
    });
    return base && !shaped;
}

// Shapes the runs that need it; a right-to-left line reads its coloured runs from the right.
void ShapeRuns(std::vector<TextRun>& runs) {
    bool shaped = false;
    for (TextRun& r : runs) {
        if (!NeedsShaping(r.text)) continue;
        r.text = text::ShapeArabic(r.text);
        shaped = true;
    }
    if (shaped && runs.size() > 1) std::reverse(runs.begin(), runs.end());
}

bool UnderCanvas(const GameObject& g) {
    return g.GetComponentInParent<Canvas>() != nullptr;
}

Camera* OwningCamera(const GameObject& g) {
    for (const GameObject* p = &g; p; p = p->parent()) {
        if (auto* c = p->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

Color MaterialTint(Renderer& r) {
    if (!r.sharedMaterial) return Color::White();
    Material* m = r.material();
    if (m->HasProperty("_Color")) return m->GetColor("_Color");
    if (m->HasProperty("_TintColor")) return m->GetColor("_TintColor");
    return Color::White();
}

}  // namespace

// The affine map from a transform's local plane to the screen: origin plus one step along x and y.
struct SceneRenderer::Affine {
    Vec2 o, ex, ey;
    Vec2 At(float x, float y) const { return o + ex * x + ey * y; }
};

namespace {
SceneRenderer::Affine AffineOf(const Transform& t, const Projector& project) {
    Vec2 o = project(t.TransformPoint({0, 0, 0}));
    return {o, project(t.TransformPoint({1, 0, 0})) - o, project(t.TransformPoint({0, 1, 0})) - o};
}
}  // namespace

struct SceneRenderer::WorldItem {
    Component* component = nullptr;
    Camera* owner = nullptr;  // the camera whose subtree holds it, if any
    int sortingOrder = 0;
};

// A label's text as it is drawn: its glyphs one after another, the lines as where each ends,
// rasterised at the size they cover on screen.
struct SceneRenderer::TextBlock {
    struct Laid {
        char32_t c;
        int run;
    };
    std::vector<TextRun> runs;
    std::vector<Laid> glyphs;
    std::vector<uint32_t> lineEnds;  // one past each line's last glyph
    int q = 0;                       // the font pixel size of the glyphs
    float k = 1;                     // UI units per font pixel
};

struct SceneRenderer::Scratch {
    std::vector<SDL_Vertex> clipped, poly, polyOut, verts;
    std::vector<int> clippedIdx, idx;
    std::vector<Vec2> fan;
    std::vector<Vec3> points;
    std::vector<Camera*> cameras, uiCameras;
    std::vector<Canvas*> canvases;
    std::vector<std::pair<const GameObject*, Camera*>> rigOfTop, drawnBy;
    std::vector<Graphic*> graphics;
    // One list per camera being drawn: a camera drawn into a picture draws inside another's turn.
    std::vector<std::vector<std::pair<float, const WorldItem*>>> mine;
    size_t mineDepth = 0;
    std::vector<TextBlock::Laid> paragraph;
};

// A label's lay-out with everything it was laid out from; kept while the label is drawn.
struct SceneRenderer::TextCaches {
    struct Entry {
        std::string text, font;
        int fontSize = 0;
        bool richText = true;
        Color color;
        float lineSpacing = 1, width = 0, unit = 0, height = 0;
        uint64_t frame = 0;
        TextBlock block;
    };
    std::unordered_map<const Text*, Entry> byLabel;
};

// Nine-slice panels drawn once at a size into a picture of their own, then copied: SDL's software
// triangle filler is slow, a copy is a blit. A size is kept only once it is seen two frames
// running, so a panel that grows every frame (a pop-up's opening) is not pictured at each size.
struct SceneRenderer::SliceCaches {
    struct Key {
        SDL_Texture* atlas;
        int x, y, w, h;     // the sprite in its atlas
        int width, height;  // on screen, in pixels
        bool flip;
        bool sliced = true;  // a nine-slice panel, or the plain part scaled
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<const void*>()(k.atlas);
            for (int v : {k.x, k.y, k.w, k.h, k.width, k.height, k.flip ? 1 : 0, k.sliced ? 1 : 0})
                h = h * 1000003u ^ static_cast<size_t>(v);
            return h;
        }
    };
    struct Entry {
        SDL_Texture* picture = nullptr;  // null until seen twice
        uint64_t frame = 0;
    };
    std::unordered_map<Key, Entry, KeyHash> bySize;
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Uint32 targetFormat)
    : renderer_(renderer),
      fonts_(std::make_unique<Fonts>(renderer)),
      sprites_(renderer, targetFormat),
      scratch_(std::make_unique<Scratch>()),
      texts_(std::make_unique<TextCaches>()),
      slices_(std::make_unique<SliceCaches>()) {
    // Loaded now rather than at the first picture, so the first frame does not stall on it.
    IMG_Init(IMG_INIT_PNG);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SceneRenderer::~SceneRenderer() {
    for (auto& [path, t] : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        for (SDL_Texture* v : t.variants)
            if (v && v != t.texture) SDL_DestroyTexture(v);
    }
    for (auto& [key, e] : slices_->bySize)
        if (e.picture) SDL_DestroyTexture(e.picture);
    fonts_.reset();
}

size_t SceneRenderer::slicePictures() const {
    size_t n = 0;
    for (auto& [key, e] : slices_->bySize) n += e.picture != nullptr;
    return n;
}

SDL_Texture* SceneRenderer::TextureFor(const std::string& path, int* w, int* h) {
    const Tex& t = TextureEntry(path);
    if (w) *w = t.w;
    if (h) *h = t.h;
    return t.texture;
}

SceneRenderer::Tex& SceneRenderer::TextureEntry(const std::string& path) {
    auto it = textures_.find(path);
    if (it == textures_.end()) {
        Tex t;
        t.path = path;
        if (auto file = Resources::Find(path, {".png"})) {
            if (SDL_Surface* s = IMG_Load(file->string().c_str())) {
                t.texture = SDL_CreateTextureFromSurface(renderer_, s);
                t.w = s->w;
                t.h = s->h;
                SDL_FreeSurface(s);
                if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
                // SDL's software renderer scales a linear-filtered copy through two scratch
                // surfaces made and freed on every copy; its triangles sample the nearest pixel
                // anyway, so copies do the same.
                if (t.texture && software_) SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
            }
        }
        // Said once: a missing picture is a packing fault, and the widget still draws as a plain tint.
        if (!t.texture) Log::Warning("renderer: no picture for \"" + path + "\" (is the art built?)");
        it = textures_.emplace(path, t).first;
    }
    return it->second;
}

// SDL's software renderer plans a picture's blit anew, allocating, each time a copy turns its
// tint or its transparency on or off; drawn in order, plain and tinted copies of one atlas take
// turns all frame long. So each mix of the two is copied from a texture of its own (loaded once,
// when first needed), whose tint then never goes back to plain.
SDL_Texture* SceneRenderer::CopySource(Tex& t, SDL_Color col) {
    const int kind = (col.r != 255 || col.g != 255 || col.b != 255 ? 1 : 0) | (col.a != 255 ? 2 : 0);
    if (!software_ || kind == 0 || !t.texture) return t.texture;
    SDL_Texture*& v = t.variants[static_cast<size_t>(kind - 1)];
    if (!v) {
        v = t.texture;  // should the picture not load again: the shared one, as before
        if (auto file = Resources::Find(t.path, {".png"})) {
            if (SDL_Surface* s = IMG_Load(file->string().c_str())) {
                if (SDL_Texture* own = SDL_CreateTextureFromSurface(renderer_, s)) {
                    SDL_SetTextureBlendMode(own, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(own, SDL_ScaleModeNearest);
                    v = own;
                }
                SDL_FreeSurface(s);
            }
        }
    }
    return v;
}

namespace {

SDL_Vertex LerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto mix = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
    return {
        {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t},
        {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
         mix(a.color.a, b.color.a)},
        {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
         a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t}};
}

// Cuts a convex polygon to a rectangle (one edge at a time), carrying colours and picture
// coordinates along.
void ClipToRect(std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& out, float x0, float y0, float x1,
                float y1) {
    auto clipEdge = [&](auto inside, auto cut) {
        out.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const SDL_Vertex& a = poly[i];
            const SDL_Vertex& b = poly[(i + 1) % poly.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(LerpVertex(a, b, cut(a, b)));
        }
        poly.swap(out);
    };
    auto along = [](float pa, float pb, float edge) { return (edge - pa) / (pb - pa); };
    clipEdge([&](const SDL_Vertex& v) { return v.position.x >= x0; },
             [&](const SDL_Vertex& a, const SDL_Vertex& b) { return along(a.position.x, b.position.x, x0); });
    clipEdge([&](const SDL_Vertex& v) { return v.position.x <= x1; },
             [&](const SDL_Vertex& a, const SDL_Vertex& b) { return along(a.position.x, b.position.x, x1); });
    clipEdge([&](const SDL_Vertex& v) { return v.position.y >= y0; },
             [&](const SDL_Vertex& a, const SDL_Vertex& b) { return along(a.position.y, b.position.y, y0); });
    clipEdge([&](const SDL_Vertex& v) { return v.position.y <= y1; },
             [&](const SDL_Vertex& a, const SDL_Vertex& b) { return along(a.position.y, b.position.y, y1); });
}

}  // namespace

// SDL's software rasteriser misbehaves (and can crash) on triangles far outside the target, which
// a close-up block or a scaled backdrop easily makes; such triangles are cut to the target first.
void SceneRenderer::Geometry(SDL_Texture* texture, const SDL_Vertex* v, int vertices, const int* idx,
                             int indices) {
    if (vertices <= 0) return;
    const float margin = 0;
    const float x0 = -margin, y0 = -margin, x1 = static_cast<float>(width_) + margin,
                y1 = static_cast<float>(height_) + margin;
    auto inside = [&](const SDL_Vertex& p) {
        return p.position.x >= x0 && p.position.x <= x1 && p.position.y >= y0 && p.position.y <= y1;
    };
    if (std::all_of(v, v + vertices, inside)) {
        SDL_RenderGeometry(renderer_, texture, v, vertices, indices > 0 ? idx : nullptr, indices);
        ++drawCalls_;
        return;
    }
    Scratch& sc = *scratch_;
    std::vector<SDL_Vertex>& out = sc.clipped;
    std::vector<int>& outIdx = sc.clippedIdx;
    out.clear();
    outIdx.clear();
    const size_t triangles = static_cast<size_t>(indices > 0 ? indices : vertices) / 3;
    for (size_t t = 0; t < triangles; ++t) {
        std::vector<SDL_Vertex>& poly = sc.poly;
        poly.clear();
        for (size_t k = 0; k < 3; ++k)
            poly.push_back(v[indices > 0 ? static_cast<size_t>(idx[3 * t + k]) : 3 * t + k]);
        if (!std::all_of(poly.begin(), poly.end(), inside)) ClipToRect(poly, sc.polyOut, x0, y0, x1, y1);
        const int base = static_cast<int>(out.size());
        for (size_t k = 1; k + 1 < poly.size(); ++k)
            outIdx.insert(outIdx.end(), {base, base + static_cast<int>(k), base + static_cast<int>(k) + 1});
        out.insert(out.end(), poly.begin(), poly.end());
    }
    if (out.empty()) return;
    SDL_RenderGeometry(renderer_, texture, out.data(), static_cast<int>(out.size()), outIdx.data(),
                       static_cast<int>(outIdx.size()));
    ++drawCalls_;
}

void SceneRenderer::Quad(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& p,
                         const std::array<SDL_FPoint, 4>& uv, SDL_Color color) {
    SDL_Vertex v[4];
    for (size_t i = 0; i < 4; ++i) v[i] = {p[i], color, uv[i]};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Geometry(texture, v, 4, idx, 6);
}

// A picture whose corners (lower-left, upper-left, upper-right, lower-right of its own plane)
// make a rectangle, turned or not, is copied as one: SDL clips and scales that itself, where its
// software triangle filler has crashed on large textured triangles cut at the target's edge.
bool SceneRenderer::CopyRect(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& p, Rect source,
                             bool flipX, bool flipY, SDL_Color color) {
    const float ex = p[3].x - p[0].x, ey = p[3].y - p[0].y;  // the picture's x on screen
    const float fx = p[1].x - p[0].x, fy = p[1].y - p[0].y;  // its y (up the picture)
    const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
    if (w < 0.5f || h < 0.5f) return true;  // nothing to see
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return false;
    // Seen from behind (mirrored), the picture's y runs the other way round.
    if (ex * fy - ey * fx > 0) flipY = !flipY;
    const SDL_FPoint centre{(p[0].x + p[2].x) / 2, (p[0].y + p[2].y) / 2};
    const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    const SDL_Rect src{static_cast<int>(std::lround(source.x)), static_cast<int>(std::lround(source.y)),
                       static_cast<int>(std::lround(source.width)),
                       static_cast<int>(std::lround(source.height))};
    const double angle = std::atan2(ey, ex) * kRad2Deg;
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // SDL's software renderer turns or flips a copy through scratch pictures it makes and frees
    // each time; a turned picture of a modest size (a gun, a hit flash) is drawn as two
    // triangles instead. The large ones that crashed the triangle filler stay copies.
    const bool plain = std::fabs(angle) < 1e-3 && flip == 0;
    if (software_ && !plain) {
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const SDL_FPoint& q : p)
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        if (x1 - x0 <= 1024 && y1 - y0 <= 1024) return false;
    }
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    if (plain)
        SDL_RenderCopyF(renderer_, texture, &src, &dst);
    else
        SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    // A texture of its own for this tint (CopySource) keeps it; the shared one goes back to plain.
    if (!software_ || (color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255)) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    ++drawCalls_;
    return true;
}

void SceneRenderer::Draw() {
    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    drawCalls_ = graphics_ = world_ = 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    ++frame_;
    Scratch& sc = *scratch_;

    std::vector<Camera*>& cameras = sc.cameras;
    cameras.clear();
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled() && !c->rendersToImage) cameras.push_back(c);
    // Insertion sort: stable without a buffer, and a frame has a handful of cameras.
    for (size_t i = 1; i < cameras.size(); ++i)
        for (size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j)
            std::swap(cameras[j], cameras[j - 1]);

    std::vector<WorldItem>& items = items_;
    items.clear();
    for (Scene* scene : Engine::Instance().Scenes()) {
        scene->ForEachObject(
            [&](GameObject& g) {
                if (UnderCanvas(g)) return;
                auto add = [&](Component* c, int order) { items.push_back({c, OwningCamera(g), order}); };
                if (auto* r = g.GetComponent<SpriteRenderer>(); r && r->enabled() && r->sprite)
                    add(r, r->sortingOrder);
                if (auto* r = g.GetComponent<MeshRenderer>(); r && r->enabled()) add(r, r->sortingOrder);
                if (auto* r = g.GetComponent<TrailRenderer>(); r && r->enabled() && r->positionCount() > 1)
                    add(r, r->sortingOrder);
                if (auto* r = g.GetComponent<LineRenderer>(); r && r->enabled() && r->positionCount() > 1)
                    add(r, r->sortingOrder);
                if (auto* p = g.GetComponent<ParticleSystem>(); p && p->enabled() && p->isPlaying())
                    add(p, 0);
            },
            false);
    }

    std::vector<Canvas*>& canvases = sc.canvases;
    Canvas::SortedRootCanvases(canvases);
    std::reverse(canvases.begin(), canvases.end());  // lowest order first: later draws cover earlier
    std::vector<Camera*>& uiCameras = sc.uiCameras;
    uiCameras.clear();
    for (Canvas* c : canvases)
        if (c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera())
            uiCameras.push_back(c->worldCamera());
    auto isUi = [&](Camera* c) {
        return std::find(uiCameras.begin(), uiCameras.end(), c) != uiCameras.end();
    };
    // Small lists (a few cameras): looked through rather than hashed, so nothing is allocated.
    auto lookup = [](const std::vector<std::pair<const GameObject*, Camera*>>& in,
                     const GameObject* g) -> Camera* {
        for (const auto& [k, c] : in)
            if (k == g) return c;
        return nullptr;
    };

    // A world loaded with its own camera rig (the play's scene) is seen through that rig: a free
    // renderer whose top object also holds a non-UI camera belongs to the lowest-depth one there,
    // unless that is the main camera's own hierarchy (whose free renderers the main camera draws).
    auto topOf = [](const GameObject* g) {
        while (g->parent()) g = g->parent();
        return g;
    };
    auto& rigOfTop = sc.rigOfTop;
    rigOfTop.clear();
    for (Camera* c : cameras)  // lowest depth first
        if (!isUi(c) && !lookup(rigOfTop, topOf(c->gameObject())))
            rigOfTop.emplace_back(topOf(c->gameObject()), c);
    const GameObject* mainTop = Camera::main() ? topOf(Camera::main()->gameObject()) : nullptr;
    // Parts a camera names as its own are drawn by it alone.
    auto& drawnBy = sc.drawnBy;
    drawnBy.clear();
    for (Camera* c : Camera::allCameras())
        for (const std::string& path : c->draws)
            if (Transform* part = topOf(c->gameObject())->transform()->Find(path))
                if (!lookup(drawnBy, part->gameObject())) drawnBy.emplace_back(part->gameObject(), c);
    for (WorldItem& it : items) {
        if (!drawnBy.empty()) {
            for (const GameObject* g = it.component->gameObject(); g; g = g->parent()) {
                if (Camera* found = lookup(drawnBy, g)) {
                    it.owner = found;
                    break;
                }
            }
        }
        if (it.owner) continue;
        const GameObject* top = topOf(it.component->gameObject());
        if (top == mainTop) continue;
        if (Camera* found = lookup(rigOfTop, top)) it.owner = found;
    }

    for (size_t i = 0; i < cameras.size(); ++i) {
        DrawCamera(*cameras[i], i == 0, isUi(cameras[i]), items);
        for (Canvas* c : canvases)
            if (c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera() == cameras[i])
                DrawCanvas(*c);
    }
    for (Canvas* c : canvases) {
        bool viaCamera = c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera() &&
                         c->worldCamera()->isActiveAndEnabled();
        if (!viaCamera) DrawCanvas(*c);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    DrawFocusMark();
    sprites_.EndFrame();
    // Lay-outs and panel pictures not drawn for a while go (a closed screen's labels).
    if (frame_ % 120 == 0) {
        // A pooled label (a hit's "Perfect") comes back within seconds: its buffers are kept
        // that long rather than made again.
        std::erase_if(texts_->byLabel, [&](const auto& e) { return frame_ - e.second.frame > 1200; });
        std::erase_if(slices_->bySize, [&](auto& e) {
            if (frame_ - e.second.frame <= 240) return false;
            if (e.second.picture) SDL_DestroyTexture(e.second.picture);
            return true;
        });
    }
}

// The widget the keys and the pad act on, framed over everything: a light ring between two dark
// ones, so it reads on bright buttons and dark panels alike, as thick as the UI is large.
void SceneRenderer::DrawFocusMark() {
    Rect r;
    if (!Focus::current().MarkRect(r)) return;
    auto* canvas = Canvas::SortedRootCanvases().empty() ? nullptr : Canvas::SortedRootCanvases().front();
    const float k = canvas ? canvas->scaleFactor() : 0.5f;
    const int ring = std::max(2, static_cast<int>(std::lround(6 * k)));
    const SDL_FPoint top = ToSdl({r.x, r.y + r.height});
    SDL_FRect outer{top.x - 3.f * ring, top.y - 3.f * ring, r.width + 6.f * ring, r.height + 6.f * ring};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const auto& [inset, colour] :
         {std::pair{0, SDL_Color{20, 16, 40, 230}}, std::pair{1, SDL_Color{255, 214, 64, 255}},
          std::pair{2, SDL_Color{20, 16, 40, 230}}}) {
        const float d = static_cast<float>(inset * ring), t = static_cast<float>(ring);
        const SDL_FRect o{outer.x + d, outer.y + d, outer.w - 2 * d, outer.h - 2 * d};
        const SDL_FRect sides[4] = {{o.x, o.y, o.w, t},
                                    {o.x, o.y + o.h - t, o.w, t},
                                    {o.x, o.y + t, t, o.h - 2 * t},
                                    {o.x + o.w - t, o.y + t, t, o.h - 2 * t}};
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRectsF(renderer_, sides, 4);
        ++drawCalls_;
    }
}

size_t SceneRenderer::FirstVisible(Camera& camera,
                                   const std::vector<std::pair<float, const WorldItem*>>& mine,
                                   const SDL_Rect& clip) {
    for (size_t i = mine.size(); i-- > 0;) {
        const auto& [depth, it] = mine[i];
        if (depth < camera.nearClipPlane || depth > camera.farClipPlane) continue;
        auto* sr = dynamic_cast<SpriteRenderer*>(it->component);
        SpriteShot shot;
        SpriteCache::Sprite sprite;
        if (sr && ShootSprite(camera, *sr, shot) && Upright(shot, sprite) &&
            sprites_.CoversOpaque(sprite, clip))
            return i;
    }
    return SIZE_MAX;
}

size_t SceneRenderer::DrawStill(Camera& camera, const std::vector<std::pair<float, const WorldItem*>>& mine,
                                size_t first, const SDL_Rect& clip) {
    run_.clear();
    for (size_t i = first; i < mine.size(); ++i) {
        const auto& [depth, it] = mine[i];
        SpriteCache::Sprite s{};  // no texture: draws nothing
        if (depth >= camera.nearClipPlane && depth <= camera.farClipPlane) {
            auto* sr = dynamic_cast<SpriteRenderer*>(it->component);
            if (!sr) break;
            SpriteShot shot;
            if (ShootSprite(camera, *sr, shot) && !(shot.tex->texture && Upright(shot, s))) break;
        }
        run_.push_back(s);
    }
    const size_t held = sprites_.DrawStill(&camera, run_, clip);
    drawCalls_ += held ? 1 : 0;
    return first + held;
}

// Free renderers (under no camera) belong to the main camera; a camera that holds renderers in
// its own subtree (the gun's camera, the preview camera) draws just those, over what is below.
void SceneRenderer::DrawCamera(Camera& camera, bool clears, bool isUiCamera,
                               const std::vector<WorldItem>& items) {
    Rect pr = camera.pixelRect();
    SDL_Rect clip{static_cast<int>(std::lround(pr.x)),
                  static_cast<int>(std::lround(height_ - pr.y - pr.height)),
                  static_cast<int>(std::lround(pr.width)), static_cast<int>(std::lround(pr.height))};
    SDL_RenderSetClipRect(renderer_, &clip);
    cameraClip_ = clip;
    Camera* main = Camera::main();
    const bool drawsFree = main ? &camera == main : true;

    Scratch& sc = *scratch_;
    if (sc.mine.size() <= sc.mineDepth) sc.mine.resize(sc.mineDepth + 1);
    std::vector<std::pair<float, const WorldItem*>>& mine = sc.mine[sc.mineDepth++];
    struct Depth {
        size_t& d;
        ~Depth() { --d; }
    } depthGuard{sc.mineDepth};
    mine.clear();
    for (const WorldItem& it : items) {
        bool take = it.owner == &camera || (!it.owner && drawsFree && !isUiCamera);
        if (take) mine.emplace_back(camera.WorldToScreenPoint(it.component->transform()->position()).z, &it);
    }
    // Items keep their order where nothing else decides (their place in `items`): a plain sort
    // with that as the last key, as stable_sort would give but without its scratch buffer.
    std::sort(mine.begin(), mine.end(), [](auto& a, auto& b) {
        if (a.second->sortingOrder != b.second->sortingOrder)
            return a.second->sortingOrder < b.second->sortingOrder;
        if (a.first != b.first) return a.first > b.first;  // far first, so near things cover them
        return a.second < b.second;
    });
    const size_t first = FirstVisible(camera, mine, clip);
    if (clears && first == SIZE_MAX) {
        // An opaque fill: written, not blended.
        SDL_Color bg = ToSdlColor(camera.backgroundColor);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, &clip);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        ++drawCalls_;
    }
    const size_t from = first == SIZE_MAX ? 0 : DrawStill(camera, mine, first, clip);
    for (size_t i = from; i < mine.size(); ++i) {
        const auto& [depth, it] = mine[i];
        if (depth < camera.nearClipPlane || depth > camera.farClipPlane) continue;
        DrawWorld(camera, *it);
        ++world_;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Where a sprite's corners land and how it is tinted; false when there is nothing to draw (behind
// the camera, or fully transparent).
bool SceneRenderer::ShootSprite(Camera& camera, const SpriteRenderer& sr, SpriteShot& out) {
    const Transform& t = *sr.transform();
    bool behind = false;
    auto screen = [&](Vec3 world) {
        Vec3 s = camera.WorldToScreenPoint(t.TransformPoint(world));
        if (s.z < camera.nearClipPlane) behind = true;
        return ToSdl(s.xy());
    };
    const Vec2 half = sr.sprite->size() / (2 * kPixelsPerUnit);
    out.corners = {screen({-half.x, -half.y, 0}), screen({-half.x, half.y, 0}), screen({half.x, half.y, 0}),
                   screen({half.x, -half.y, 0})};
    if (behind) return false;
    out.color = ToSdlColor(Mul(sr.color, MaterialTint(const_cast<SpriteRenderer&>(sr))));
    if (out.color.a == 0) return false;
    out.tex = &TextureEntry(sr.sprite->texture);
    out.source = sr.sprite->rect;
    out.flipX = sr.flipX;
    out.flipY = sr.flipY;
    return true;
}

// A sprite whose picture's x runs straight across the screen (to a hundredth of a degree) and its y
// straight up or down (mirrored).
bool SceneRenderer::Upright(const SpriteShot& shot, SpriteCache::Sprite& out) const {
    const auto& p = shot.corners;
    const float ex = p[3].x - p[0].x, ey = p[3].y - p[0].y;  // the picture's x on screen
    const float fx = p[1].x - p[0].x, fy = p[1].y - p[0].y;  // its y (up the picture)
    const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
    if (w < 0.5f || h < 0.5f || ex <= 0 || std::fabs(ey) > 2e-4f * w || std::fabs(fx) > 2e-4f * h)
        return false;
    const Rect& r = shot.source;
    out.path = &shot.tex->path;
    out.texture = shot.tex->texture;
    out.source = {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                  static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
    out.destination = {(p[0].x + p[2].x) / 2 - w / 2, (p[0].y + p[2].y) / 2 - h / 2, w, h};
    out.flipX = shot.flipX;
    // Seen from behind (mirrored), the picture's y runs the other way round.
    out.flipY = fy > 0 ? !shot.flipY : shot.flipY;
    out.tint = shot.color;
    return true;
}

void SceneRenderer::DrawWorld(Camera& camera, const WorldItem& item) {
    if (auto* sr = dynamic_cast<SpriteRenderer*>(item.component)) return DrawSprite(camera, *sr);
    if (auto* mr = dynamic_cast<MeshRenderer*>(item.component)) return DrawMesh(camera, *mr);
    if (auto* tr = dynamic_cast<TrailRenderer*>(item.component)) {
        // Oldest first: the head of the trail is the last point and takes the start width.
        std::vector<Vec3>& pts = scratch_->points;
        pts.clear();
        for (int i = tr->positionCount() - 1; i >= 0; --i) pts.push_back(tr->GetPosition(i));
        return DrawRibbon(camera, pts, tr->startWidth, tr->endWidth, tr->startColor, tr->endColor,
                          MaterialTint(*tr));
    }
    if (auto* lr = dynamic_cast<LineRenderer*>(item.component)) {
        const Transform& t = *lr->transform();
        std::vector<Vec3>& pts = scratch_->points;
        pts.clear();
        for (Vec3 p : lr->positions) pts.push_back(lr->useWorldSpace ? p : t.TransformPoint(p));
        if (lr->loop && !pts.empty()) pts.push_back(pts.front());
        return DrawRibbon(camera, pts, lr->startWidth, lr->endWidth, lr->startColor, lr->endColor,
                          MaterialTint(*lr));
    }
    if (auto* ps = dynamic_cast<ParticleSystem*>(item.component)) DrawParticles(camera, *ps);
}

SDL_FPoint SceneRenderer::OnScreen(Camera& camera, Vec3 world, bool& behind) const {
    Vec3 s = camera.WorldToScreenPoint(world);
    if (s.z < camera.nearClipPlane) behind = true;
    return ToSdl(s.xy());
}

void SceneRenderer::DrawSprite(Camera& camera, SpriteRenderer& sr) {
    SpriteShot shot;
    if (!ShootSprite(camera, sr, shot)) return;
    SDL_Texture* tex = shot.tex->texture;
    SpriteCache::Sprite upright;
    if (tex && Upright(shot, upright) && sprites_.Draw(upright, cameraClip_)) {
        ++drawCalls_;
        return;
    }
    const auto& p = shot.corners;
    const Rect& r = shot.source;
    const SDL_Color col = shot.color;
    if (tex && CopyRect(CopySource(*shot.tex, col), p, r, shot.flipX, shot.flipY, col)) return;
    const int tw = shot.tex->w, th = shot.tex->h;
    float u0 = tw ? r.x / tw : 0, u1 = tw ? (r.x + r.width) / tw : 1;
    float vTop = th ? r.y / th : 0, vBottom = th ? (r.y + r.height) / th : 1;
    if (shot.flipX) std::swap(u0, u1);
    if (shot.flipY) std::swap(vTop, vBottom);
    Quad(tex, p, {SDL_FPoint{u0, vBottom}, {u0, vTop}, {u1, vTop}, {u1, vBottom}}, col);
}

void SceneRenderer::DrawMesh(Camera& camera, MeshRenderer& mr) {
    const Transform& t = *mr.transform();
    const Color tint = MaterialTint(mr);
    if (mr.mesh == "Quad" || mr.mesh.empty()) {
        bool behind = false;
        std::array<SDL_FPoint, 4> p{OnScreen(camera, t.TransformPoint({-.5f, -.5f, 0}), behind),
                                    OnScreen(camera, t.TransformPoint({-.5f, .5f, 0}), behind),
                                    OnScreen(camera, t.TransformPoint({.5f, .5f, 0}), behind),
                                    OnScreen(camera, t.TransformPoint({.5f, -.5f, 0}), behind)};
        if (!behind) Quad(nullptr, p, {}, ToSdlColor(tint));
        return;
    }
    // Any other mesh draws as its bounding box: faces turned to the camera, lit from above so the
    // blocks read as solid.
    static const Vec3 corner[8] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                                   {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                    {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    static const float light[6] = {1.0f, 0.55f, 0.75f, 0.75f, 0.9f, 0.5f};
    bool behind = false;
    SDL_FPoint s[8];
    for (int i = 0; i < 8; ++i) s[i] = OnScreen(camera, t.TransformPoint(corner[i]), behind);
    if (behind) return;
    for (int f = 0; f < 6; ++f) {
        const SDL_FPoint &a = s[faces[f][0]], &b = s[faces[f][1]], &c = s[faces[f][2]];
        // Faces are wound clockwise seen from outside; with SDL's y pointing down that makes the
        // cross product of a face turned to the viewer positive.
        float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (cross <= 0) continue;
        Color lit{tint.r * light[f], tint.g * light[f], tint.b * light[f], tint.a};
        Quad(nullptr, {s[faces[f][0]], s[faces[f][1]], s[faces[f][2]], s[faces[f][3]]}, {}, ToSdlColor(lit));
    }
}

void SceneRenderer::DrawRibbon(Camera& camera, const std::vector<Vec3>& pts, float w0, float w1, Color c0,
                               Color c1, Color tint) {
    // Widths of ribbons are world units across the view.
    auto pixelsAcross = [&](Vec3 at, float width) {
        Vec3 right = camera.transform()->rotation().Rotate({1, 0, 0});
        Vec3 a = camera.WorldToScreenPoint(at), b = camera.WorldToScreenPoint(at + right * width);
        return (b.xy() - a.xy()).Length();
    };
    std::vector<SDL_Vertex>& v = scratch_->verts;
    std::vector<int>& idx = scratch_->idx;
    v.clear();
    idx.clear();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
        bool behind = false;
        SDL_FPoint p = OnScreen(camera, pts[i], behind);
        if (behind) return;
        SDL_FPoint q = OnScreen(camera, pts[i < n - 1 ? i + 1 : i], behind);
        SDL_FPoint o = OnScreen(camera, pts[i > 0 ? i - 1 : i], behind);
        float dx = q.x - o.x, dy = q.y - o.y, len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-4f) dx = 1, dy = 0, len = 1;
        float half = pixelsAcross(pts[i], Lerp(w0, w1, f)) / 2;
        SDL_FPoint nrm{-dy / len * half, dx / len * half};
        SDL_Color col = ToSdlColor(Mul(Color::Lerp(c0, c1, f), tint));
        v.push_back({{p.x + nrm.x, p.y + nrm.y}, col, {0, 0}});
        v.push_back({{p.x - nrm.x, p.y - nrm.y}, col, {0, 0}});
        if (i > 0) {
            int b = static_cast<int>(2 * i);
            idx.insert(idx.end(), {b - 2, b - 1, b, b - 1, b + 1, b});
        }
    }
    Geometry(nullptr, v, idx);
}

// Effects carry no particle state of their own here: a burst of sparks thrown out from the
// effect's origin and fading over its duration reads right for hits, pickups and fireworks.
void SceneRenderer::DrawParticles(Camera& camera, const ParticleSystem& ps) {
    const float duration = ps.duration > 0 ? ps.duration : 1;
    float t = ps.time();
    if (ps.loop) t = std::fmod(t, duration);
    const float f = Clamp01(t / duration);
    Transform& tr = *ps.transform();
    const Vec3 origin = tr.position();
    const float scale = std::max(0.05f, std::fabs(tr.lossyScale().x));
    Vec3 right = camera.transform()->rotation().Rotate({1, 0, 0}),
         up = camera.transform()->rotation().Rotate({0, 1, 0});
    uint32_t seed = ps.seed();
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f;
    };
    SDL_Vertex v[64];
    int idx[96];
    int nv = 0, ni = 0;
    const SDL_Color col = ToSdlColor(ps.startColor, 1 - f);
    for (int i = 0; i < 16; ++i) {
        float ang = rnd() * 6.2831853f, speed = 0.5f + rnd();
        Vec3 p = origin + (right * std::cos(ang) + up * std::sin(ang)) * (speed * f * scale);
        float size = (0.12f + 0.08f * rnd()) * scale * (1 - 0.5f * f);
        Vec3 s = camera.WorldToScreenPoint(p);
        if (s.z < camera.nearClipPlane) return;
        float px = (camera.WorldToScreenPoint(p + right * size).xy() - s.xy()).Length();
        SDL_FPoint c = ToSdl(s.xy());
        const int b = nv;
        v[nv++] = {{c.x, c.y - px}, col, {0, 0}};
        v[nv++] = {{c.x + px, c.y}, col, {0, 0}};
        v[nv++] = {{c.x, c.y + px}, col, {0, 0}};
        v[nv++] = {{c.x - px, c.y}, col, {0, 0}};
        for (int k : {b, b + 1, b + 2, b, b + 2, b + 3}) idx[ni++] = k;
    }
    Geometry(nullptr, v, nv, idx, ni);
}

// A scrolling list or a mask shows only what lies inside its own rectangle.
bool SceneRenderer::ClipFor(const Canvas& canvas, const GameObject& object, SDL_Rect& clip) const {
    bool any = false;
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
    for (const GameObject* p = object.parent(); p && p != canvas.gameObject(); p = p->parent()) {
        if (!RectMask2D::Clips(*p)) continue;
        auto* rt = dynamic_cast<RectTransform*>(p->transform());
        if (!rt) continue;
        float ax = 1e9f, ay = 1e9f, bx = -1e9f, by = -1e9f;
        for (Vec3 c : rt->GetWorldCorners()) {
            SDL_FPoint s = ToSdl(canvas.CanvasToScreenPoint(c));
            ax = std::min(ax, s.x), ay = std::min(ay, s.y), bx = std::max(bx, s.x), by = std::max(by, s.y);
        }
        x0 = std::max(x0, ax), y0 = std::max(y0, ay), x1 = std::min(x1, bx), y1 = std::min(y1, by);
        any = true;
    }
    if (!any) return false;
    clip = {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            std::max(0, static_cast<int>(std::ceil(x1 - x0))),
            std::max(0, static_cast<int>(std::ceil(y1 - y0)))};
    return true;
}

void SceneRenderer::DrawCanvas(Canvas& canvas) {
    // A camera picture in the canvas draws world renderers only, never a canvas: one list does.
    std::vector<Graphic*>& graphics = scratch_->graphics;
    canvas.GraphicsInDrawOrder(graphics);
    for (Graphic* g : graphics) {
        auto* img = dynamic_cast<Image*>(g);
        auto* txt = img ? nullptr : dynamic_cast<Text*>(g);
        auto* view = img || txt ? nullptr : dynamic_cast<CameraImage*>(g);
        // A label's runs carry their own colours, so only the groups above it can hide it all.
        const float alpha = txt ? CanvasGroup::AlphaAt(g->gameObject()) : g->EffectiveAlpha();
        if (alpha <= 0.002f || (!img && !txt && !view)) continue;
        if (view) {
            DrawCameraImage(canvas, *view);
            ++graphics_;
            continue;
        }
        SDL_Rect clip;
        const bool clipped = ClipFor(canvas, *g->gameObject(), clip);
        if (clipped) {
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
        }
        if (img)
            DrawImage(canvas, *img, alpha);
        else
            DrawText(canvas, *txt, alpha);
        ++graphics_;
        if (clipped) SDL_RenderSetClipRect(renderer_, nullptr);
    }
}

// The camera draws into the picture's rectangle on screen, as if that were its viewport, over
// whatever the canvas drew before it and under what comes after.
void SceneRenderer::DrawCameraImage(const Canvas& canvas, const CameraImage& image) {
    Camera* camera = image.camera();
    auto* rt = image.rectTransform();
    if (!camera || !camera->isActiveAndEnabled() || !rt || width_ <= 0 || height_ <= 0) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec3 c : rt->GetWorldCorners()) {
        const Vec2 s = canvas.CanvasToScreenPoint(c);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    if (x1 - x0 < 1 || y1 - y0 < 1) return;
    const Rect viewport = camera->rect;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    camera->rect = {x0 / w, y0 / h, (x1 - x0) / w, (y1 - y0) / h};
    DrawCamera(*camera, false, false, items_);
    camera->rect = viewport;
}

void SceneRenderer::DrawImage(const Canvas& canvas, const Image& image, float alpha) {
    auto* rt = image.rectTransform();
    if (!rt) return;
    Projector project{&canvas, canvas.renderMode == RenderMode::WorldSpace ? Camera::main() : nullptr};
    const Affine a = AffineOf(*rt, project);
    Rect r = image.DrawnRect();

    SDL_Texture* tex = nullptr;
    float u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
    if (image.sprite) {
        int tw = 0, th = 0;
        tex = TextureFor(image.sprite->texture, &tw, &th);
        const Rect& sr = image.sprite->rect;
        if (tw > 0 && th > 0) {
            u0 = sr.x / tw, u1 = (sr.x + sr.width) / tw, vTop = sr.y / th, vBottom = (sr.y + sr.height) / th;
        }
        if (image.mirrorsWithLayout && rt->mirrored()) std::swap(u0, u1);
        if (image.preserveAspect && sr.width > 0 && sr.height > 0 && r.width > 0 && r.height > 0) {
            float want = sr.width / sr.height;
            if (r.width / r.height > want) {
                float w = r.height * want;
                r.x += (r.width - w) * rt->pivot().x, r.width = w;
            } else {
                float h = r.width / want;
                r.y += (r.height - h) * rt->pivot().y, r.height = h;
            }
        }
    }
    const SDL_Color col = ToSdlColor({image.color.r, image.color.g, image.color.b, alpha});
    // A unit-square point of the image to a vertex: screen position and picture coordinates.
    auto vertex = [&](Vec2 unit) {
        SDL_FPoint p = ToSdl(a.At(r.x + unit.x * r.width, r.y + unit.y * r.height));
        return SDL_Vertex{p, col, {Lerp(u0, u1, unit.x), Lerp(vBottom, vTop, unit.y)}};
    };

    Vec2 lo{0, 0}, hi{1, 1};
    if (image.type == Image::Type::Filled) {
        const float f = Clamp01(image.fillAmount);
        if (f <= 0) return;
        if (image.fillMethod == Image::FillMethod::Horizontal) {
            // A mirrored bar fills from the other end.
            if ((image.fillOrigin == 1) != rt->mirrored())
                lo.x = 1 - f;
            else
                hi.x = f;
        } else if (image.fillMethod == Image::FillMethod::Vertical) {
            if (image.fillOrigin == 1)
                lo.y = 1 - f;
            else
                hi.y = f;
        } else if (f < 1) {
            std::vector<Vec2>& fan = scratch_->fan;
            RadialFan(image.fillMethod, image.fillOrigin, image.fillClockwise, f, fan);
            std::vector<SDL_Vertex>& v = scratch_->verts;
            std::vector<int>& idx = scratch_->idx;
            v.clear();
            idx.clear();
            for (Vec2 u : fan) v.push_back(vertex(u));
            for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
            Geometry(tex, v, idx);
            return;
        }
    }
    if (image.type == Image::Type::Sliced && image.sprite && r.width > 0 && r.height > 0) {
        DrawSliced(tex, a, r, {u0, u1, vTop, vBottom}, *image.sprite, col);
        return;
    }
    // Upright (most widgets): a copy of the picture's part, or a filled rectangle for a plain
    // tint; SDL's software triangle filler is many times slower than either.
    const bool upright = a.ex.x > 0 && a.ey.y > 0 && std::fabs(a.ex.y) <= 1e-4f * a.ex.x &&
                         std::fabs(a.ey.x) <= 1e-4f * a.ey.y;
    if (upright) {
        const SDL_FPoint tl = ToSdl(a.At(r.x + lo.x * r.width, r.y + hi.y * r.height));
        const SDL_FPoint br = ToSdl(a.At(r.x + hi.x * r.width, r.y + lo.y * r.height));
        const SDL_FRect dst{tl.x, tl.y, br.x - tl.x, br.y - tl.y};
        if (dst.w <= 0 || dst.h <= 0) return;
        if (!tex) {
            SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
            SDL_RenderFillRectF(renderer_, &dst);
            ++drawCalls_;
            return;
        }
        if (image.sprite) {
            const Rect& sr = image.sprite->rect;
            // The part of the picture the filled share shows (u from left, v from the top).
            const float su0 = Lerp(0.f, 1.f, lo.x), su1 = Lerp(0.f, 1.f, hi.x);
            const float sv0 = 1 - hi.y, sv1 = 1 - lo.y;
            const bool flipX = u0 > u1;
            const float fx0 = flipX ? 1 - su1 : su0, fx1 = flipX ? 1 - su0 : su1;
            const SDL_FRect src{sr.x + fx0 * sr.width, sr.y + sv0 * sr.height, (fx1 - fx0) * sr.width,
                                (sv1 - sv0) * sr.height};
            const SDL_Rect srci{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                                std::max(1, static_cast<int>(std::lround(src.w))),
                                std::max(1, static_cast<int>(std::lround(src.h)))};
            SDL_Texture* from = CopySource(TextureEntry(image.sprite->texture), col);
            SDL_SetTextureColorMod(from, col.r, col.g, col.b);
            SDL_SetTextureAlphaMod(from, col.a);
            if (flipX)
                SDL_RenderCopyExF(renderer_, from, &srci, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL);
            else if (!CopyPrescaled(from, srci, dst, col))
                SDL_RenderCopyF(renderer_, from, &srci, &dst);
            if (from == tex) {
                SDL_SetTextureColorMod(tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(tex, 255);
            }
            ++drawCalls_;
            return;
        }
    }
    const SDL_Vertex v[4] = {vertex(lo), vertex({lo.x, hi.y}), vertex(hi), vertex({hi.x, lo.y})};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Geometry(tex, v, 4, idx, 6);
}

void SceneRenderer::DrawSliced(SDL_Texture* tex, const Affine& a, Rect r, std::array<float, 4> uv,
                               const Sprite& sprite, SDL_Color col) {
    // An upright panel (its x across the screen, its y up) is copied from a picture of itself at
    // its size on screen; anything turned or scaled on the way is drawn as triangles.
    const bool upright = tex && a.ex.x > 0 && a.ey.y > 0 && std::fabs(a.ex.y) <= 1e-4f * a.ex.x &&
                         std::fabs(a.ey.x) <= 1e-4f * a.ey.y;
    const float wf = r.width * a.ex.x, hf = r.height * a.ey.y;
    const int w = static_cast<int>(std::lround(wf)), h = static_cast<int>(std::lround(hf));
    // A size between whole pixels (a window whose column is scaled by a fraction) is pictured at
    // the nearest whole size: half a pixel at most, where triangles would cost many times more.
    if (!upright || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        SliceGeometry(tex, a, r, uv, sprite, col);
        return;
    }
    const SliceCaches::Key key{tex,
                               static_cast<int>(std::lround(sprite.rect.x)),
                               static_cast<int>(std::lround(sprite.rect.y)),
                               static_cast<int>(std::lround(sprite.rect.width)),
                               static_cast<int>(std::lround(sprite.rect.height)),
                               w,
                               h,
                               uv[0] > uv[1]};
    auto [it, fresh] = slices_->bySize.try_emplace(key);
    SliceCaches::Entry& e = it->second;
    const uint64_t last = e.frame;
    e.frame = frame_;
    if (!e.picture && (fresh || last + 1 < frame_)) {
        SliceGeometry(tex, a, r, uv, sprite, col);
        return;
    }
    if (!e.picture) {
        // Seen again: pictured once, white and opaque as the atlas is, tinted on each copy.
        e.picture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!e.picture) {
            SliceGeometry(tex, a, r, uv, sprite, col);
            return;
        }
        SDL_SetTextureBlendMode(e.picture, SDL_BLENDMODE_BLEND);
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer_, &clip);
        const bool clipped = SDL_RenderIsClipEnabled(renderer_);
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        const int screenW = width_, screenH = height_;
        SDL_SetRenderTarget(renderer_, e.picture);
        width_ = w, height_ = h;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        // Slices do not overlap: each is copied as it is, its transparency kept for the copy's blend.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        const Affine local{
            {0, 0}, {static_cast<float>(w) / r.width, 0}, {0, static_cast<float>(h) / r.height}};
        SliceGeometry(tex, local, {0, 0, r.width, r.height}, uv, sprite, SDL_Color{255, 255, 255, 255});
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, target);
        width_ = screenW, height_ = screenH;
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    }
    const SDL_FPoint topLeft = ToSdl(a.At(r.x, r.y + r.height));
    const SDL_FRect dst{topLeft.x, topLeft.y, static_cast<float>(w), static_cast<float>(h)};
    SDL_SetTextureColorMod(e.picture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(e.picture, col.a);
    SDL_RenderCopyF(renderer_, e.picture, nullptr, &dst);
    ++drawCalls_;
}

bool SceneRenderer::CopyPrescaled(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst,
                                  SDL_Color col) {
    if (!software_) return false;
    // The software renderer places a copy on whole pixels, cutting the fractions off.
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    const bool scaled = w != src.w || h != src.h;
    const bool inside = x >= 0 && y >= 0 && x + w <= width_ && y + h <= height_;
    if (!scaled || inside || w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    const SliceCaches::Key key{tex, src.x, src.y, src.w, src.h, w, h, false, false};
    auto [it, fresh] = slices_->bySize.try_emplace(key);
    SliceCaches::Entry& e = it->second;
    const uint64_t last = e.frame;
    e.frame = frame_;
    if (!e.picture && (fresh || last + 1 < frame_)) return false;
    if (!e.picture) {
        // The part scaled once, untinted and unblended, as SDL scales it into its scratch picture.
        e.picture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!e.picture) return false;
        SDL_SetTextureBlendMode(e.picture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.picture, SDL_ScaleModeNearest);
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer_, &clip);
        const bool clipped = SDL_RenderIsClipEnabled(renderer_);
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, e.picture);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderCopy(renderer_, tex, &src, nullptr);
        SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex, col.a);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, target);
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    }
    const SDL_FRect at{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       static_cast<float>(h)};
    SDL_SetTextureColorMod(e.picture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(e.picture, col.a);
    SDL_RenderCopyF(renderer_, e.picture, nullptr, &at);
    return true;
}

// Our atlases carry no slice borders, so a panel's corners are taken as a quarter of its picture's
// shorter side: they keep their size (one picture pixel per UI unit) while the middle stretches,
// and rounded panels stay round at any size.
void SceneRenderer::SliceGeometry(SDL_Texture* tex, const Affine& a, Rect r, std::array<float, 4> uv,
                                  const Sprite& sprite, SDL_Color col) {
    const float border = std::floor(std::min(sprite.rect.width, sprite.rect.height) * 0.25f);
    const float bx = std::min(border, r.width / 2), by = std::min(border, r.height / 2);
    const float du = sprite.rect.width > 0 ? (uv[1] - uv[0]) * border / sprite.rect.width : 0;
    const float dv = sprite.rect.height > 0 ? (uv[3] - uv[2]) * border / sprite.rect.height : 0;
    const float xs[4] = {r.x, r.x + bx, r.x + r.width - bx, r.x + r.width};
    const float ys[4] = {r.y, r.y + by, r.y + r.height - by, r.y + r.height};
    const float us[4] = {uv[0], uv[0] + du, uv[1] - du, uv[1]};
    const float vs[4] = {uv[3], uv[3] - dv, uv[2] + dv, uv[2]};  // bottom of the picture first
    SDL_Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v[j * 4 + i] = {ToSdl(a.At(xs[i], ys[j])), col, {us[i], vs[j]}};
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int k = j * 4 + i;
            for (int x : {k, k + 4, k + 5, k, k + 5, k + 1}) idx[n++] = x;
        }
    Geometry(tex, v, 16, idx, n);
}

namespace {

using Laid = SceneRenderer::TextBlock::Laid;

bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x0E00 && c <= 0x0E7F);
}

// One paragraph (`para`) wrapped to `maxW` font pixels onto the end of `out`. Lines break at spaces
// and beside the characters of scripts written without them (CJK, Thai); a word is never cut.
// Right-to-left lines come already in visual order, so their first words are at the right end
// and wrap from there. `advance(c)` is a glyph's width in font pixels. False when a word alone is
// wider than the line (it then runs past it on a line of its own).
template <class Advance>
bool Wrap(std::vector<Laid>& para, float maxW, Advance advance, SceneRenderer::TextBlock& out) {
    const bool rtl = std::any_of(para.begin(), para.end(), [](const Laid& l) { return IsRightToLeft(l.c); });
    if (rtl) std::reverse(para.begin(), para.end());
    std::vector<Laid>& g = out.glyphs;
    const size_t firstLine = out.lineEnds.size();
    bool fits = true;
    size_t lineStart = g.size(), breakAt = 0;  // breakAt: where the next line may start, 0 none
    float w = 0;
    for (const Laid& l : para) {
        const float adv = advance(l.c);
        if (maxW > 0 && w + adv > maxW && g.size() > lineStart) {
            if (l.c == U' ') {  // the space that overflows ends the line and is dropped
                out.lineEnds.push_back(static_cast<uint32_t>(g.size()));
                lineStart = g.size(), breakAt = 0, w = 0;
                continue;
            }
            if (BreaksAnywhere(l.c)) {
                out.lineEnds.push_back(static_cast<uint32_t>(g.size()));
                lineStart = g.size(), w = 0;
            } else if (breakAt > lineStart) {
                // The word under way moves down whole; the spaces before it go.
                size_t end = breakAt;
                while (end > lineStart && g[end - 1].c == U' ') --end;
                g.erase(g.begin() + static_cast<long>(end), g.begin() + static_cast<long>(breakAt));
                out.lineEnds.push_back(static_cast<uint32_t>(end));
                lineStart = end, w = 0;
                for (size_t i = lineStart; i < g.size(); ++i) w += advance(g[i].c);
            } else {
                fits = false;  // one word wider than the line: kept whole
            }
            breakAt = 0;
        }
        g.push_back(l);
        w += adv;
        if (l.c == U' ' || BreaksAnywhere(l.c)) breakAt = g.size();
    }
    out.lineEnds.push_back(static_cast<uint32_t>(g.size()));
    if (rtl) {
        size_t from = firstLine > 0 ? out.lineEnds[firstLine - 1] : 0;
        for (size_t i = firstLine; i < out.lineEnds.size(); ++i) {
            std::reverse(g.begin() + static_cast<long>(from), g.begin() + static_cast<long>(out.lineEnds[i]));
            from = out.lineEnds[i];
        }
    }
    return fits;
}

}  // namespace

void SceneRenderer::DrawText(const Canvas& canvas, const Text& text, float groupAlpha) {
    auto* rt = text.rectTransform();
    if (!rt || text.text.empty()) return;
    Projector project{&canvas, canvas.renderMode == RenderMode::WorldSpace ? Camera::main() : nullptr};
    const Affine a = AffineOf(*rt, project);
    const Rect r = rt->rect();
    DrawTextBlock(text, LaidOut(text, r.width, a.ey.Length(), r.height), a, groupAlpha);
}

const SceneRenderer::TextBlock& SceneRenderer::LaidOut(const Text& text, float width, float unitLength,
                                                       float boxHeight) {
    TextCaches::Entry& e = texts_->byLabel[&text];
    // A label marked bestFit picks its own size for its box; a change of it lays the label out anew.
    const int drawn = text.drawnFontSize();
    const bool same = e.frame != 0 && e.text == text.text && e.font == text.font && e.fontSize == drawn &&
                      e.richText == text.richText && e.color == text.color &&
                      e.lineSpacing == text.lineSpacing && e.width == width && e.unit == unitLength &&
                      e.height == boxHeight;
    e.frame = frame_;
    if (same) return e.block;
    e.text = text.text;
    e.font = text.font;
    e.fontSize = drawn;
    e.richText = text.richText;
    e.color = text.color;
    e.lineSpacing = text.lineSpacing;
    e.width = width, e.unit = unitLength, e.height = boxHeight;
    LayOutText(text, width, unitLength, boxHeight, e.block);
    return e.block;
}

// Glyphs are rasterised at the size they cover on screen, so labels stay sharp at any scale. A
// label whose word is wider than its box, or whose text wraps to more lines than its box holds,
// is laid out smaller, down to a little over half its size, rather than cut mid-word or run out
// of its box (a longer language's words in a pill made for English).
void SceneRenderer::LayOutText(const Text& text, float width, float unitLength, float boxHeight,
                               TextBlock& b) {
    text.Runs(b.runs);
    ShapeRuns(b.runs);
    const float unitPx = std::max(0.01f, unitLength);
    std::vector<Laid>& para = scratch_->paragraph;
    for (float scale = 1;; scale *= 0.92f) {
        const float size = static_cast<float>(text.drawnFontSize()) * scale;
        b.q = Fonts::Quantise(size * unitPx);
        b.k = size / static_cast<float>(b.q);
        b.glyphs.clear();
        b.lineEnds.clear();
        const float maxW = width / b.k;
        auto advance = [&](char32_t c) {
            return static_cast<float>(fonts_->GetGlyph(c, b.q, text.font).advance);
        };
        bool fits = true;
        size_t paragraphs = 1;
        para.clear();
        for (size_t ri = 0; ri < b.runs.size(); ++ri) {
            ForEachCodePoint(b.runs[ri].text, [&](char32_t c) {
                if (c == U'\n') {
                    fits = Wrap(para, maxW, advance, b) && fits;
                    para.clear();
                    ++paragraphs;
                } else if (c != U'\r') {
                    para.push_back({c, static_cast<int>(ri)});
                }
            });
        }
        fits = Wrap(para, maxW, advance, b) && fits;
        if (fits && b.lineEnds.size() > paragraphs && boxHeight > 0) {
            const float lineH =
                static_cast<float>(fonts_->Metrics(b.q, text.font).lineSkip) * text.lineSpacing * b.k;
            fits = static_cast<float>(b.lineEnds.size()) * lineH <= boxHeight * 1.05f;
        }
        if (fits || scale < 0.55f) return;
    }
}

void SceneRenderer::DrawTextBlock(const Text& text, const TextBlock& b, const Affine& a, float groupAlpha) {
    auto* rt = text.rectTransform();
    const Rect r = rt->rect();
    const int q = b.q;
    const float k = b.k;
    const FontMetrics m = fonts_->Metrics(q, text.font);
    const float lineH = static_cast<float>(m.lineSkip) * text.lineSpacing * k;
    const float blockH = lineH * static_cast<float>(b.lineEnds.size());
    const int align = static_cast<int>(text.alignment);
    // A mirrored label reads from the other side: left-aligned text starts at the right.
    const int h = rt->mirrored() ? 2 - align % 3 : align % 3,
              v = align / 3;  // 0 left/upper, 1 centre, 2 right/lower
    float top = v == 0 ? r.y + r.height : v == 1 ? r.y + r.height / 2 + blockH / 2 : r.y + blockH;
    // The ink of one line sits a little above the line's centre; place by ascent and descent so
    // a one-line label is centred on what the eye sees.
    const float inkPad = (lineH - static_cast<float>(m.ascent - m.descent) * k) / 2;
    // An upright label (most are) copies its glyphs, a blit; a turned one draws them as quads.
    const bool upright = a.ex.x > 0 && a.ey.y > 0 && std::fabs(a.ex.y) <= 1e-4f * a.ex.x &&
                         std::fabs(a.ey.x) <= 1e-4f * a.ey.y;

    size_t from = 0;
    for (uint32_t end : b.lineEnds) {
        float width = 0;
        for (size_t i = from; i < end; ++i)
            width += static_cast<float>(fonts_->GetGlyph(b.glyphs[i].c, q, text.font).advance) * k;
        float pen = h == 0 ? r.x : h == 1 ? r.x + (r.width - width) / 2 : r.x + r.width - width;
        const float baseline = top - inkPad - static_cast<float>(m.ascent) * k;
        for (size_t i = from; i < end; ++i) {
            const Laid& l = b.glyphs[i];
            const Glyph& g = fonts_->GetGlyph(l.c, q, text.font);
            if (g.texture) {
                const float x0 = pen + static_cast<float>(g.offsetX) * k;
                const float y0 = baseline - static_cast<float>(g.offsetY) * k;  // top edge
                const float x1 = x0 + static_cast<float>(g.width) * k,
                            y1 = y0 - static_cast<float>(g.height) * k;
                const Color rc = b.runs[static_cast<size_t>(l.run)].color;
                const SDL_Color col = ToSdlColor(rc, groupAlpha);
                if (upright) {
                    if (software_) SDL_SetTextureScaleMode(g.texture, SDL_ScaleModeNearest);
                    const SDL_FPoint tl = ToSdl(a.At(x0, y0)), br = ToSdl(a.At(x1, y1));
                    const SDL_FRect dst{tl.x, tl.y, br.x - tl.x, br.y - tl.y};
                    SDL_SetTextureColorMod(g.texture, col.r, col.g, col.b);
                    SDL_SetTextureAlphaMod(g.texture, col.a);
                    SDL_RenderCopyF(renderer_, g.texture, nullptr, &dst);
                    ++drawCalls_;
                } else {
                    SDL_SetTextureColorMod(g.texture, 255, 255, 255);
                    SDL_SetTextureAlphaMod(g.texture, 255);
                    Quad(g.texture,
                         {ToSdl(a.At(x0, y1)), ToSdl(a.At(x0, y0)), ToSdl(a.At(x1, y0)), ToSdl(a.At(x1, y1))},
                         {SDL_FPoint{0, 1}, {0, 0}, {1, 0}, {1, 1}}, col);
                }
            }
            pen += static_cast<float>(g.advance) * k;
        }
        top -= lineH;
        from = end;
    }
}

float SceneRenderer::MeasureText(const Text& text, const std::string& plain, int size) {
    const int q = Fonts::Quantise(static_cast<float>(size));
    const float k = static_cast<float>(size) / static_cast<float>(q);
    int widest = 0, cur = 0;
    auto add = [&](char32_t c) {
        if (c == U'\n') {
            widest = std::max(widest, cur);
            cur = 0;
            return;
        }
        cur += fonts_->GetGlyph(c, q, text.font).advance;
    };
    if (NeedsShaping(plain))
        ForEachCodePoint(text::ShapeArabic(plain), add);
    else
        ForEachCodePoint(plain, add);
    return static_cast<float>(std::max(widest, cur)) * k;
}

}  // namespace engine::sdl
