#include "engine/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>

#include "engine/assets/Resources.h"

namespace engine::sdl {
namespace {

// What is kept at most (a few window-sized layers each way), the largest single picture, and how
// long one that is no longer drawn stays (a backdrop flash shown on every hit comes back well
// within it).
constexpr size_t kBudget = 96u << 20;
constexpr size_t kLargestPicture = 24u << 20;
constexpr int64_t kKeepFrames = 600;

// The format baked copies are made in: the target's own when it carries alpha, else the same
// layout with alpha where the unused byte is, so a copy is a same-layout blend SDL does fast.
Uint32 BakeFormatFor(Uint32 target) {
    switch (target) {
        case SDL_PIXELFORMAT_RGB888:
            return SDL_PIXELFORMAT_ARGB8888;
        case SDL_PIXELFORMAT_BGR888:
            return SDL_PIXELFORMAT_ABGR8888;
        case SDL_PIXELFORMAT_RGBX8888:
            return SDL_PIXELFORMAT_RGBA8888;
        case SDL_PIXELFORMAT_BGRX8888:
            return SDL_PIXELFORMAT_BGRA8888;
        case SDL_PIXELFORMAT_ARGB8888:
        case SDL_PIXELFORMAT_ABGR8888:
        case SDL_PIXELFORMAT_RGBA8888:
        case SDL_PIXELFORMAT_BGRA8888:
            return target;
        default:
            return SDL_PIXELFORMAT_ARGB8888;
    }
}

Uint32 At(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(
        s->pixels)[static_cast<size_t>(y) * static_cast<size_t>(s->pitch / 4) + static_cast<size_t>(x)];
}

void Mirror(SDL_Surface* s, bool flipX, bool flipY) {
    auto* px = static_cast<Uint32*>(s->pixels);
    const int stride = s->pitch / 4;
    if (flipX)
        for (int y = 0; y < s->h; ++y) std::reverse(px + y * stride, px + y * stride + s->w);
    if (flipY)
        for (int y = 0; y < s->h / 2; ++y)
            std::swap_ranges(px + y * stride, px + y * stride + s->w, px + (s->h - 1 - y) * stride);
}

// SDL's colour and alpha modulation of one ARGB8888 pixel, as its blitters do it.
struct Tint {
    Uint32 r, g, b, a;
    int rs, gs, bs, as;  // shifts of the bake format
    Uint32 operator()(Uint32 p) const {
        const Uint32 pr = (p >> 16 & 255) * r / 255, pg = (p >> 8 & 255) * g / 255, pb = (p & 255) * b / 255,
                     pa = (p >> 24) * a / 255;
        return pr << rs | pg << gs | pb << bs | pa << as;
    }
};

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}
bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool Same(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
SDL_Rect Truncated(const SDL_FRect& d) {
    return {static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
}

}  // namespace

size_t SpriteCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.texture);
    for (int v : {k.x, k.y, k.w, k.h, k.dw, k.dh, int(k.flipX) | int(k.flipY) << 1})
        h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, Uint32 targetFormat)
    : renderer_(renderer), targetFormat_(targetFormat), bakeFormat_(BakeFormatFor(targetFormat)) {
    // Only targets of 32-bit pixels are drawn this way; others keep SDL's own path.
    if (targetFormat != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(targetFormat) == 4)
        bake_ = SDL_AllocFormat(bakeFormat_);
}

SpriteCache::~SpriteCache() {
    for (auto& [owner, still] : stills_)
        if (still.texture) SDL_DestroyTexture(still.texture);
    for (auto& [key, e] : entries_) Drop(e);
    for (auto& [path, s] : sources_)
        if (s) SDL_FreeSurface(s);
    if (bake_) SDL_FreeFormat(bake_);
}

void SpriteCache::Drop(Entry& e) {
    if (e.scaled) SDL_FreeSurface(e.scaled);
    if (e.shown) SDL_DestroyTexture(e.shown);
    bytes_ -= e.bytes;
    e = Entry{};
}

SDL_Surface* SpriteCache::Source(const Sprite& sprite) {
    auto it = sources_.find(*sprite.path);
    if (it != sources_.end()) return it->second;
    SDL_Surface* argb = nullptr;
    if (auto file = Resources::Find(*sprite.path, {".png"})) {
        if (SDL_Surface* s = IMG_Load(file->string().c_str())) {
            argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
        }
    }
    if (argb) SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
    sources_.emplace(*sprite.path, argb);
    return argb;
}

// The picture at its size on screen: SDL's linear stretch of the source rectangle (what its
// software renderer makes for a scaled copy), then mirrored. A picture of one colour is kept as
// that colour.
SpriteCache::Entry* SpriteCache::Find(const Sprite& sprite, int dw, int dh) {
    const SDL_Rect& src = sprite.source;
    const Key key{sprite.texture, src.x, src.y, src.w, src.h, dw, dh, sprite.flipX, sprite.flipY};
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastFrame = frame_;
        return &it->second;
    }
    const size_t bytes = static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4;
    if (!bake_ || bytes > kLargestPicture) return nullptr;
    const Key* before = askedBefore_.Of(key);
    askedNow_.Add(key);
    if (before && (before->dw != dw || before->dh != dh)) return nullptr;
    SDL_Surface* whole = Source(sprite);
    if (!whole || src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > whole->w ||
        src.y + src.h > whole->h)
        return nullptr;
    Entry e;
    e.pixel = At(whole, src.x, src.y);
    e.uniform = e.opaque = true;
    for (int y = src.y; y < src.y + src.h; ++y)
        for (int x = src.x; x < src.x + src.w; ++x) {
            const Uint32 p = At(whole, x, y);
            e.uniform = e.uniform && p == e.pixel;
            e.opaque = e.opaque && (p >> 24) == 255;
        }
    if (!e.uniform) {
        SDL_Surface* region = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
        e.scaled = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect from = src;
        const bool ok =
            region && e.scaled && SDL_BlitSurface(whole, &from, region, nullptr) == 0 &&
            (dw == src.w && dh == src.h ? SDL_BlitSurface(region, nullptr, e.scaled, nullptr)
                                        : SDL_SoftStretchLinear(region, nullptr, e.scaled, nullptr)) == 0;
        if (region) SDL_FreeSurface(region);
        if (!ok) {
            if (e.scaled) SDL_FreeSurface(e.scaled);
            return nullptr;
        }
        Mirror(e.scaled, sprite.flipX, sprite.flipY);
        e.bytes = bytes;
        bytes_ += bytes;
    }
    e.lastFrame = frame_;
    return &entries_.emplace(key, e).first->second;
}

// `part` of the picture with the tint applied, as SDL applies it, in the target's format. An
// opaque result is copied rather than blended.
bool SpriteCache::Bake(Entry& e, const SDL_Rect& part, SDL_Color tint) {
    if (!e.shown || e.shownW != part.w || e.shownH != part.h) {
        if (e.shown) {
            SDL_DestroyTexture(e.shown);
            bytes_ -= static_cast<size_t>(e.shownW) * static_cast<size_t>(e.shownH) * 4;
            e.bytes -= static_cast<size_t>(e.shownW) * static_cast<size_t>(e.shownH) * 4;
        }
        e.shown = SDL_CreateTexture(renderer_, bakeFormat_, SDL_TEXTUREACCESS_STREAMING, part.w, part.h);
        e.shownW = e.shown ? part.w : 0;
        e.shownH = e.shown ? part.h : 0;
        if (!e.shown) return false;
        const size_t bytes = static_cast<size_t>(part.w) * static_cast<size_t>(part.h) * 4;
        bytes_ += bytes;
        e.bytes += bytes;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(e.shown, nullptr, &pixels, &pitch) != 0) return false;
    const Tint mod{tint.r,        tint.g,        tint.b,        tint.a,
                   bake_->Rshift, bake_->Gshift, bake_->Bshift, bake_->Ashift};
    for (int y = 0; y < part.h; ++y) {
        auto* out =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        if (e.uniform) {
            std::fill(out, out + part.w, mod(e.pixel));
            continue;
        }
        const Uint32* in = static_cast<const Uint32*>(e.scaled->pixels) +
                           static_cast<size_t>(part.y + y) * static_cast<size_t>(e.scaled->pitch / 4) +
                           static_cast<size_t>(part.x);
        for (int x = 0; x < part.w; ++x) out[x] = mod(in[x]);
    }
    SDL_UnlockTexture(e.shown);
    const bool opaque = (e.uniform ? (e.pixel >> 24) == 255 : e.opaque) && tint.a == 255;
    SDL_SetTextureBlendMode(e.shown, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    e.part = part;
    e.tint = tint;
    e.baked = true;
    return true;
}

bool SpriteCache::SameShot(const Sprite& a, const Sprite& b) {
    if (a.texture != b.texture) return false;
    if (!a.texture) return true;  // both draw nothing
    return Same(a.source, b.source) && Same(Truncated(a.destination), Truncated(b.destination)) &&
           a.flipX == b.flipX && a.flipY == b.flipY && Same(a.tint, b.tint);
}

bool SpriteCache::Draw(const Sprite& sprite, const SDL_Rect& clip, SDL_Point origin) {
    SDL_Rect at = Truncated(sprite.destination);
    if (at.w <= 0 || at.h <= 0) return true;
    at.x -= origin.x;
    at.y -= origin.y;
    SDL_Rect shows;
    if (!SDL_IntersectRect(&at, &clip, &shows)) return true;
    Entry* e = Find(sprite, at.w, at.h);
    if (!e) return false;
    if (e->uniform) {
        const Tint mod{sprite.tint.r, sprite.tint.g, sprite.tint.b, sprite.tint.a, 16, 8, 0, 24};
        const Uint32 c = mod(e->pixel);
        if (c >> 24 == 0) return true;
        // One opaque colour is a fill, written rather than blended.
        if (c >> 24 == 255) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, c >> 16 & 255, c >> 8 & 255, c & 255, 255);
            SDL_RenderFillRect(renderer_, &shows);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            return true;
        }
    }
    // A picture no larger than the clip is baked whole (it may move); a larger one only where
    // it shows (a backdrop layer, which stays where it is).
    const bool whole = static_cast<int64_t>(at.w) * at.h <= static_cast<int64_t>(clip.w) * clip.h;
    const SDL_Rect part =
        whole ? SDL_Rect{0, 0, at.w, at.h} : SDL_Rect{shows.x - at.x, shows.y - at.y, shows.w, shows.h};
    if (!e->baked || !Same(part, e->part) || !Same(sprite.tint, e->tint)) {
        if (!Bake(*e, part, sprite.tint)) return false;
    }
    const SDL_Rect to{at.x + part.x, at.y + part.y, part.w, part.h};
    SDL_RenderCopy(renderer_, e->shown, nullptr, &to);
    return true;
}

bool SpriteCache::CoversOpaque(const Sprite& sprite, const SDL_Rect& clip) {
    const SDL_Rect at = Truncated(sprite.destination);
    if (!Contains(at, clip) || sprite.tint.a != 255) return false;
    const Entry* e = Find(sprite, at.w, at.h);
    return e && (e->uniform ? (e->pixel >> 24) == 255 : e->opaque);
}

size_t SpriteCache::DrawStill(const void* owner, const std::vector<Sprite>& run, const SDL_Rect& clip) {
    if (!bake_) return 0;
    Still& still = stills_[owner];
    still.lastFrame = frame_;
    auto common = [](const std::vector<Sprite>& a, const std::vector<Sprite>& b) {
        size_t n = 0;
        while (n < a.size() && n < b.size() && SameShot(a[n], b[n])) ++n;
        return n;
    };
    size_t held = 0;
    if (!still.holds.empty() && still.w == clip.w && still.h == clip.h &&
        common(still.holds, run) == still.holds.size())
        held = still.holds.size();
    // Worth a picture once the cover and one more layer have stayed the same for a frame.
    if (!held) {
        still.holds.clear();
        const size_t stable = common(still.last, run);
        if (stable >= 2 && Compose(still, run, stable, clip)) held = stable;
    }
    still.last.assign(run.begin(), run.end());
    if (held) SDL_RenderCopy(renderer_, still.texture, nullptr, &clip);
    return held;
}

// The first `count` sprites of the run drawn into the still picture the way they would be drawn on
// the screen (same pixel format, same blends), so copying it shows the same pixels.
bool SpriteCache::Compose(Still& still, const std::vector<Sprite>& run, size_t count, const SDL_Rect& clip) {
    if (!still.texture || still.w != clip.w || still.h != clip.h) {
        if (still.texture) SDL_DestroyTexture(still.texture);
        still.texture = SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_TARGET, clip.w, clip.h);
        still.w = still.texture ? clip.w : 0;
        still.h = still.texture ? clip.h : 0;
        if (!still.texture) return false;
        SDL_SetTextureBlendMode(still.texture, SDL_BLENDMODE_NONE);  // opaque: it starts with the cover
    }
    if (SDL_SetRenderTarget(renderer_, still.texture) != 0) return false;
    const SDL_Rect whole{0, 0, clip.w, clip.h};
    SDL_RenderSetClipRect(renderer_, &whole);
    bool ok = true;
    for (size_t k = 0; k < count && ok; ++k)
        if (run[k].texture) ok = Draw(run[k], whole, {clip.x, clip.y});
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, &clip);
    if (ok) still.holds.assign(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(count));
    return ok;
}

void SpriteCache::EndFrame() {
    ++frame_;
    askedBefore_ = askedNow_;
    askedNow_.count = 0;
    std::erase_if(stills_, [this](auto& entry) {
        if (frame_ - entry.second.lastFrame <= kKeepFrames) return false;
        if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
        return true;
    });
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastFrame > kKeepFrames) {
            Drop(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Over budget (pictures whose size changes every frame): the least recently drawn go first.
    while (bytes_ > kBudget && !entries_.empty()) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastFrame < b.second.lastFrame;
        });
        Drop(oldest->second);
        entries_.erase(oldest);
    }
}

}  // namespace engine::sdl
