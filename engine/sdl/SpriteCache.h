// Upright world sprites drawn the cheap way: the picture is scaled (and mirrored) once to the size
// it covers on screen, its tint is baked into a copy of the part that shows, made in the target's
// own pixel format, and every frame copies that copy. SDL's software renderer would otherwise
// scale a backdrop layer several times the window's size and blend it through its slowest path on
// every frame. The pixels are SDL's own (its linear scaling, its tint arithmetic) up to a rounding
// step of the blend; a picture of one colour becomes a fill. Internal to engine/sdl, owned by the
// scene renderer. Main thread only.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::sdl {

class SpriteCache {
public:
    // `targetFormat` is the pixel format of what the renderer draws into.
    SpriteCache(SDL_Renderer* renderer, Uint32 targetFormat);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    struct Sprite {
        const std::string* path;  // the picture's resource path (its pixels are read from the file)
        SDL_Texture* texture;     // the renderer's texture of it, the key of what is kept
        SDL_Rect source;
        SDL_FRect destination;  // SDL pixels; SDL truncates it to whole pixels, and so does this
        bool flipX, flipY;
        SDL_Color tint;  // colour and alpha modulation
    };
    // Draws the sprite clipped to `clip` (the renderer's clip rectangle, which must be set), its
    // whole-pixel place moved by -`origin` (drawing into a picture of part of the screen); false
    // when it cannot (the caller then draws it the ordinary way).
    bool Draw(const Sprite& sprite, const SDL_Rect& clip, SDL_Point origin = {0, 0});
    // True when drawing the sprite would leave every pixel of `clip` opaque, so whatever lies
    // under it need not be drawn.
    bool CoversOpaque(const Sprite& sprite, const SDL_Rect& clip);
    // `run` is the sprites under one camera from an opaque one that covers `clip` up, as they stand
    // this frame. The longest start of it that was drawn the same way on the frame before (a
    // backdrop's layers while their colours hold) is drawn once into a picture kept for `owner`,
    // which is then copied as long as they stay so. Returns how many of the run it drew; the
    // caller draws the rest (all of them when it returns 0).
    size_t DrawStill(const void* owner, const std::vector<Sprite>& run, const SDL_Rect& clip);
    // Whether two sprites put the same pixels in the same place.
    static bool SameShot(const Sprite& a, const Sprite& b);
    // Drops what has not been drawn for a while, or the least recently drawn when over budget.
    void EndFrame();

    size_t bytesKept() const { return bytes_; }

private:
    struct Key {
        const SDL_Texture* texture;
        int x, y, w, h;  // source rectangle
        int dw, dh;      // size on screen
        bool flipX, flipY;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        SDL_Surface* scaled = nullptr;  // ARGB8888, dw x dh; none for a picture of one colour
        bool opaque = false;
        bool uniform = false;
        Uint32 pixel = 0;              // the one colour (ARGB8888) of a uniform picture
        SDL_Texture* shown = nullptr;  // `part` of the picture, tinted, in the target's format
        int shownW = 0, shownH = 0;
        SDL_Rect part{};
        SDL_Color tint{};
        bool baked = false;
        size_t bytes = 0;
        int64_t lastFrame = 0;
    };
    struct Still {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::vector<Sprite> holds;  // what the picture shows, bottom first
        std::vector<Sprite> last;   // the run of the frame before
        int64_t lastFrame = 0;
    };
    bool Compose(Still& still, const std::vector<Sprite>& run, size_t count, const SDL_Rect& clip);
    Entry* Find(const Sprite& sprite, int dw, int dh);
    SDL_Surface* Source(const Sprite& sprite);
    bool Bake(Entry& e, const SDL_Rect& part, SDL_Color tint);
    void Drop(Entry& e);

    SDL_Renderer* renderer_;
    Uint32 targetFormat_;
    Uint32 bakeFormat_;
    SDL_PixelFormat* bake_ = nullptr;
    int64_t frame_ = 0;
    size_t bytes_ = 0;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    // The sizes each picture was asked for at, this frame and the one before. A picture asked for
    // at another size than on the frame before is resizing (a growing hit ring, a pulse): it is
    // drawn the ordinary way rather than pictured, and allocated for, at each of its sizes; it is
    // pictured again once its size holds for a frame.
    struct Asked {
        std::array<Key, 64> keys{};
        size_t count = 0;
        // The size `k`'s picture was asked for at, if it was.
        const Key* Of(const Key& k) const {
            for (size_t i = 0; i < count; ++i)
                if (keys[i].texture == k.texture && keys[i].x == k.x && keys[i].y == k.y &&
                    keys[i].w == k.w && keys[i].h == k.h && keys[i].flipX == k.flipX &&
                    keys[i].flipY == k.flipY)
                    return &keys[i];
            return nullptr;
        }
        void Add(const Key& k) {
            if (count < keys.size() && !Of(k)) keys[count++] = k;
        }
    };
    Asked askedNow_, askedBefore_;
    std::unordered_map<std::string, SDL_Surface*> sources_;  // whole pictures, ARGB8888
    std::unordered_map<const void*, Still> stills_;
};

}  // namespace engine::sdl
