// The renderer keeps sprites scaled, turned and tinted between frames, and a backdrop's unchanged
// layers as one picture: what shows must stay what SDL's own software renderer shows for a copy of
// the sprite (to a rounding step of the blend), frame after frame and across colour changes.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Renderers.h"
#include "tests/engine/sdl/FrontendFixture.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;

namespace {

constexpr float kPixelsPerUnit = 96;  // orthographic size 5 over 960 pixels
const Color kClear = Color::Bytes(20, 30, 50);

class SpriteCacheTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        auto* go = engine::GameObject::Create("Main Camera");
        go->transform()->SetPosition({0, 0, -10});
        go->SetTag("MainCamera");
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 5;
        cam->backgroundColor = kClear;
    }

    engine::SpriteRenderer* Sprite(const char* atlas, const char* name, int order) {
        auto* sr = engine::GameObject::Create(name)->AddComponent<engine::SpriteRenderer>();
        EXPECT_TRUE(sr->SetSprite(atlas, name)) << name;
        sr->sortingOrder = order;
        return sr;
    }

    // The sprite copied by SDL itself onto a cleared surface of the window's size: its source
    // rectangle scaled to the size it covers, turned by `angle` about its centre, mirrored, tinted.
    engine::sdl::Pixels SdlCopy(const engine::SpriteRenderer& sr, engine::Vec2 scale, double angle,
                                int flip) {
        SDL_Surface* target =
            SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        const auto file = engine::Resources::Find(sr.sprite->texture, {".png"});
        SDL_Surface* picture = file ? IMG_Load(file->string().c_str()) : nullptr;
        SDL_Texture* tex = picture ? SDL_CreateTextureFromSurface(r, picture) : nullptr;
        engine::sdl::Pixels out;
        if (tex) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            auto byte = [](float v) {
                return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
            };
            SDL_SetTextureColorMod(tex, byte(sr.color.r), byte(sr.color.g), byte(sr.color.b));
            SDL_SetTextureAlphaMod(tex, byte(sr.color.a));
            SDL_SetRenderDrawColor(r, byte(kClear.r), byte(kClear.g), byte(kClear.b), 255);
            SDL_RenderClear(r);
            const engine::Rect& s = sr.sprite->rect;
            const SDL_Rect src{int(s.x), int(s.y), int(s.width), int(s.height)};
            const float w = s.width / 100 * scale.x * kPixelsPerUnit,
                        h = s.height / 100 * scale.y * kPixelsPerUnit;
            const SDL_FRect dst{kWidth / 2.f - w / 2, kHeight / 2.f - h / 2, w, h};
            SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
            SDL_RenderFlush(r);
            out.width = kWidth;
            out.height = kHeight;
            out.rgba.resize(size_t(kWidth) * kHeight);
            SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA8888, out.rgba.data(), kWidth * 4);
            SDL_DestroyTexture(tex);
        }
        if (picture) SDL_FreeSurface(picture);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
        return out;
    }

    // Pixels whose colour differs by more than `tolerance` in any channel.
    static int Differing(const engine::sdl::Pixels& a, const engine::sdl::Pixels& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
            const Rgba p = Unpack(a.rgba[i]), q = Unpack(b.rgba[i]);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                std::abs(p.b - q.b) > tolerance)
                ++n;
        }
        return n;
    }
};

}  // namespace

// A backdrop layer several times the window's size, a mirrored one, a gun picture seen from behind:
// the kept pictures show what SDL's own scaled copy shows. The blend may round a step differently;
// the box's edge may fall a pixel over.
TEST_F(SpriteCacheTest, StretchedAndMirroredSpritesShowWhatSdlsOwnCopyShows) {
    struct Case {
        const char* atlas;
        const char* name;
        engine::Vec2 scale;  // a negative y shows the picture from behind: upside down
        bool flipX;
        Color tint;
    } cases[] = {
        {"Atlas/gameUILayer", "bg_glow", {8, 2.2f}, false, Color::Bytes(255, 92, 168, 230)},
        {"Atlas/gameUILayer", "road_grid", {2.1f, 1.9f}, true, Color::Bytes(77, 210, 255)},
        {"Atlas/gun", "6006_handgun1", {1.3f, -1.1f}, false, Color::Bytes(200, 255, 180, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SpriteRenderer* sr = Sprite(c.atlas, c.name, 0);
        sr->transform()->SetLocalScale({c.scale.x, c.scale.y, 1});
        sr->flipX = c.flipX;
        sr->color = c.tint;
        StepFrames(1);
        for (int frame = 0; frame < 3; ++frame) Frame();  // the third is drawn from what was kept
        const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
        const engine::sdl::Pixels reference = SdlCopy(*sr, {c.scale.x, std::fabs(c.scale.y)}, 0, flip);
        ASSERT_FALSE(reference.rgba.empty());
        EXPECT_EQ(Differing(pixels_, reference, 8), 0) << "beyond rounding";
        EXPECT_LT(Differing(pixels_, reference, 2), int(pixels_.rgba.size() / 100) + 3 * (kWidth + kHeight))
            << "off by more than the blend's rounding";
        engine::DestroyImmediate(sr->gameObject());
    }
}

// The play's backdrop: an opaque wash over the whole view, a translucent glow and a grid above it.
// Once kept as one picture it shows exactly what drawing the layers shows, and a new colour (or a
// layer that flashes) shows on the very frame it is set.
TEST_F(SpriteCacheTest, AKeptBackdropShowsWhatItsLayersShowAndFollowsTheirColours) {
    engine::SpriteRenderer* wash = Sprite("Atlas/gameUILayer", "bg_blink", -30);
    wash->transform()->SetLocalScale({4, 2.5f, 1});
    wash->color = Color::Bytes(27, 32, 56);
    engine::SpriteRenderer* glow = Sprite("Atlas/gameUILayer", "bg_glow", -20);
    glow->transform()->SetLocalScale({8, 2.2f, 1});
    glow->color = Color::Bytes(255, 92, 168);
    engine::SpriteRenderer* flash = Sprite("Atlas/gameUILayer", "bg_blink", -15);
    flash->transform()->SetLocalScale({4, 2.5f, 1});
    flash->color = Color::Bytes(255, 255, 255, 0);
    engine::SpriteRenderer* grid = Sprite("Atlas/gameUILayer", "road_grid", -10);
    grid->transform()->SetLocalScale({2.1f, 1.9f, 1});
    StepFrames(1);

    const engine::sdl::Pixels drawn = Frame();
    Frame();
    EXPECT_EQ(Differing(Frame(), drawn, 0), 0) << "the kept picture shows what the layers showed";

    // A colour change: the same frame shows it, and so does every frame kept after it.
    glow->color = Color::Bytes(124, 242, 154);
    const engine::sdl::Pixels changed = Frame();
    EXPECT_GT(Differing(changed, drawn, 3), int(changed.rgba.size() / 4))
        << "the glow's new colour did not show";
    Frame();
    EXPECT_EQ(Differing(Frame(), changed, 0), 0);

    // A flash over the kept layers, then gone again.
    flash->color = Color::Bytes(255, 255, 255, 64);
    const engine::sdl::Pixels flashing = Frame();
    EXPECT_GT(Differing(flashing, changed, 10), int(changed.rgba.size() / 2)) << "the flash did not show";
    flash->color = Color::Bytes(255, 255, 255, 0);
    EXPECT_EQ(Differing(Frame(), changed, 0), 0);

    // A renderer that never kept anything draws the same frame.
    frontend_.reset();
    std::string error;
    frontend_ = engine::sdl::Frontend::OpenOffscreen(kWidth, kHeight, &error);
    ASSERT_TRUE(frontend_) << error;
    EXPECT_EQ(Differing(Frame(), changed, 0), 0);
}
