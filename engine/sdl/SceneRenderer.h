// Draws what the scenes hold through an SDL_Renderer: cameras by depth, each with the world
// renderers it sees and the camera-mode canvases that name it, then the overlay canvases; a
// camera that renders to images is drawn only where a CameraImage shows it. Widgets
// and renderers keep plain state; everything about pixels is decided here. A frame allocates
// nothing once its pictures are known: vertex and list buffers are kept and reused, a label's
// lay-out is kept until its text, size or box changes, and a nine-slice panel seen at the same
// size two frames running is drawn from a picture of it kept for that size. Internal to
// engine/sdl (it speaks SDL types); owned by the frontend. Main thread only.
#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/SpriteCache.h"

namespace engine {
class Camera;
class CameraImage;
class Canvas;
class Graphic;
class Image;
class Text;
class GameObject;
class Renderer;
class ParticleSystem;
class SpriteRenderer;
class MeshRenderer;
struct Sprite;
}  // namespace engine

namespace engine::sdl {

class SceneRenderer {
public:
    // `targetFormat` is the pixel format of what `renderer` draws into.
    SceneRenderer(SDL_Renderer* renderer, Uint32 targetFormat);
    ~SceneRenderer();

    // Draws one frame into the renderer's target (not presented).
    void Draw();
    Fonts& fonts() { return *fonts_; }
    int drawCalls() const { return drawCalls_; }
    int graphicsDrawn() const { return graphics_; }
    int worldDrawn() const { return world_; }

    // Where a UI object's local plane lands on the screen.
    struct Affine;

    // Width in UI units of a label's text on one line at `size`, with the real fonts.
    float MeasureText(const Text& text, const std::string& plain, int size);

    struct TextBlock;
    // Pictures kept for nine-slice panels (for the bench and tests).
    size_t slicePictures() const;

private:
    struct WorldItem;
    struct Tex {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::string path;
        // The same picture for copies tinted, made transparent, or both (software renderer).
        std::array<SDL_Texture*, 3> variants{};
    };
    // A sprite renderer as it lands on the screen this frame.
    struct SpriteShot {
        Tex* tex = nullptr;
        std::array<SDL_FPoint, 4> corners{};  // lower-left, upper-left, upper-right, lower-right
        Rect source{};
        SDL_Color color{};
        bool flipX = false, flipY = false;
    };
    bool ShootSprite(Camera& camera, const SpriteRenderer& sr, SpriteShot& out);
    // The sprite as the cache draws it: upright on screen; false when it is turned.
    bool Upright(const SpriteShot& shot, SpriteCache::Sprite& out) const;
    Tex& TextureEntry(const std::string& resourcePath);
    SDL_Texture* TextureFor(const std::string& resourcePath, int* w = nullptr, int* h = nullptr);

    void DrawCamera(Camera& camera, bool clears, bool isUiCamera, const std::vector<WorldItem>& items);
    void DrawCanvas(Canvas& canvas);
    void DrawFocusMark();
    void DrawImage(const Canvas& canvas, const Image& image, float alpha);
    void DrawText(const Canvas& canvas, const Text& text, float groupAlpha);
    // A label's text in lines `width` UI units wide, for a label whose UI unit covers
    // `unitLength` pixels; then drawn where `a` puts the label.
    void LayOutText(const Text& text, float width, float unitLength, float boxHeight, TextBlock& out);
    // The kept lay-out of `text` for this box, laid out again when anything it depends on changed.
    const TextBlock& LaidOut(const Text& text, float width, float unitLength, float boxHeight);
    void DrawTextBlock(const Text& text, const TextBlock& block, const Affine& a, float groupAlpha);
    void DrawCameraImage(const Canvas& canvas, const CameraImage& image);
    void DrawSliced(SDL_Texture* texture, const Affine& a, Rect r, std::array<float, 4> uv,
                    const Sprite& sprite, SDL_Color color);
    // A scaled copy that runs off the output, from a picture of the part at its size: SDL's
    // software renderer makes (and frees) a scratch picture for every such copy. False when it is
    // not pictured (yet): the caller copies as usual.
    bool CopyPrescaled(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color col);
    // The nine slices as triangles, at `a`, into the current target.
    void SliceGeometry(SDL_Texture* texture, const Affine& a, Rect r, std::array<float, 4> uv,
                       const Sprite& sprite, SDL_Color color);
    void DrawWorld(Camera& camera, const WorldItem& item);
    void DrawSprite(Camera& camera, SpriteRenderer& sprite);
    // A quad mesh as its quad, any other mesh as its lit bounding box.
    void DrawMesh(Camera& camera, MeshRenderer& mesh);
    // A strip through `points` (world), `w0` to `w1` world units wide, coloured `c0` to `c1`.
    void DrawRibbon(Camera& camera, const std::vector<Vec3>& points, float w0, float w1, Color c0, Color c1,
                    Color tint);
    // Where `world` lands in SDL's pixels; sets `behind` when it lies behind the camera's near plane.
    SDL_FPoint OnScreen(Camera& camera, Vec3 world, bool& behind) const;
    void DrawParticles(Camera& camera, const ParticleSystem& ps);
    bool ClipFor(const Canvas& canvas, const GameObject& object, SDL_Rect& clip) const;

    // Screen points (engine: origin lower-left) to SDL's top-left pixels.
    SDL_FPoint ToSdl(Vec2 screen) const { return {screen.x, static_cast<float>(height_) - screen.y}; }
    void Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
        Geometry(texture, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
    }
    void Geometry(SDL_Texture* texture, const SDL_Vertex* v, int vertices, const int* idx, int indices);
    // The texture a copy of `t` in `color` is made from.
    SDL_Texture* CopySource(Tex& t, SDL_Color color);
    bool CopyRect(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& p, Rect source, bool flipX,
                  bool flipY, SDL_Color color);
    // The last sprite of `mine` (far to near) that covers the camera's rectangle with opaque
    // pixels, which hides everything before it and the camera's clear; SIZE_MAX when none does.
    size_t FirstVisible(Camera& camera, const std::vector<std::pair<float, const WorldItem*>>& mine,
                        const SDL_Rect& clip);
    // The sprites from the covering one (`first`) up that the sprite cache can draw, handed to it
    // to draw what has not changed since the last frame from one kept picture; returns where
    // ordinary drawing goes on.
    size_t DrawStill(Camera& camera, const std::vector<std::pair<float, const WorldItem*>>& mine,
                     size_t first, const SDL_Rect& clip);
    void Quad(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& p, const std::array<SDL_FPoint, 4>& uv,
              SDL_Color color);

    SDL_Renderer* renderer_;
    std::unique_ptr<Fonts> fonts_;
    std::unordered_map<std::string, Tex> textures_;
    SpriteCache sprites_;
    std::vector<SpriteCache::Sprite> run_;  // scratch of DrawStill
    SDL_Rect cameraClip_{};
    int width_ = 0, height_ = 0;
    int drawCalls_ = 0, graphics_ = 0, world_ = 0;
    std::vector<WorldItem> items_;  // the world renderers of the frame being drawn

    // Buffers kept from frame to frame, so drawing allocates nothing once they have grown.
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    struct TextCaches;
    std::unique_ptr<TextCaches> texts_;
    struct SliceCaches;
    std::unique_ptr<SliceCaches> slices_;
    uint64_t frame_ = 0;
    bool software_ = false;  // SDL's software renderer draws
};

}  // namespace engine::sdl
