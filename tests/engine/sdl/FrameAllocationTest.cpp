// A frame of a screen that stands still asks SDL for no memory once its pictures are known. SDL's
// software renderer allocates, frame after frame, for a copy that turns a picture's tint or
// transparency on or off, for a turned or flipped copy, and for a scaled copy that runs off the
// target; nine-slice panels between whole pixels were drawn as triangles on every frame. SDL's
// allocations are counted through its own memory functions, which forward to the ones it had.
#include <SDL.h>

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Renderers.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;

namespace {

std::atomic<long> g_sdlAllocations{0};
SDL_malloc_func g_malloc = nullptr;
SDL_calloc_func g_calloc = nullptr;
SDL_realloc_func g_realloc = nullptr;
SDL_free_func g_free = nullptr;

void* CountedMalloc(size_t n) {
    ++g_sdlAllocations;
    return g_malloc(n);
}
void* CountedCalloc(size_t a, size_t b) {
    ++g_sdlAllocations;
    return g_calloc(a, b);
}
void* CountedRealloc(void* p, size_t n) {
    ++g_sdlAllocations;
    return g_realloc(p, n);
}
void Free(void* p) {
    g_free(p);
}

class FrameAllocationTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, Free);
    }
    void TearDown() override {
        SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
        FrontendTest::TearDown();
    }
    // SDL's allocations over `frames` frames drawn after a few that let the renderer keep its
    // pictures.
    long AllocationsOfStillFrames(int frames) {
        for (int i = 0; i < 4; ++i) frontend_->DrawNow();
        const long before = g_sdlAllocations.load();
        for (int i = 0; i < frames; ++i) frontend_->DrawNow();
        return g_sdlAllocations.load() - before;
    }
};

}  // namespace

TEST_F(FrameAllocationTest, AStillScreenOfTintedTurnedAndSlicedPicturesAsksSdlForNothing) {
    engine::GameObject* canvas = MakeCanvas("Canvas", 0);
    // Plain, tinted and translucent copies of one atlas, taking turns in the drawing order.
    const struct {
        const char* sprite;
        Color tint;
        engine::Vec2 at;
    } images[] = {
        {"icn_diamond", Color::White(), {-300, 600}},
        {"icn_diamond", Color::Bytes(255, 120, 120), {-100, 600}},
        {"icn_diamond", Color::White(), {100, 600}},
        {"icn_diamond", Color::Bytes(255, 255, 255, 40), {300, 600}},
        {"icn_diamond", Color::White(), {-300, 400}},
    };
    for (const auto& i : images) {
        engine::Image* img = MakeImage(i.sprite, canvas, {90, 90}, i.at);
        ASSERT_TRUE(img->SetSprite("Atlas/common", i.sprite));
        img->color = i.tint;
    }
    // A scaled picture half off the left edge.
    engine::Image* edge = MakeImage("edge", canvas, {400, 400}, {-540, 0});
    ASSERT_TRUE(edge->SetSprite("Atlas/common", "icn_diamond"));
    // Panels whose size falls between whole pixels (a design unit is half a pixel here).
    for (int i = 0; i < 3; ++i) {
        engine::Image* panel = MakeImage("panel", canvas, {601.f + 2 * i, 181}, {0, -300.f - 200 * i});
        ASSERT_TRUE(panel->SetSprite("Atlas/common", "panel_dark"));
        panel->type = engine::Image::Type::Sliced;
        panel->color = Color::Bytes(200, 220, 255);
    }
    // A turned world sprite, and one turned half over the bottom edge.
    auto* go = engine::GameObject::Create("Main Camera");
    go->transform()->SetPosition({0, 0, -10});
    go->SetTag("MainCamera");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    for (const engine::Vec3 at : {engine::Vec3{-1, 1, 0}, engine::Vec3{1.5f, -5, 0}}) {
        auto* sr = engine::GameObject::Create("gun")->AddComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(sr->SetSprite("Atlas/gun", "6006_handgun1"));
        sr->transform()->SetPosition(at);
        sr->transform()->SetLocalEulerAngles({0, 0, -95});
    }
    StepFrames(1);
    EXPECT_EQ(AllocationsOfStillFrames(5), 0);
}
