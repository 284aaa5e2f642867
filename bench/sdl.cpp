// The desktop renderer's cost: one busy play frame (a road of blocks, trails and effects under
// a perspective camera, a HUD of atlas images, a progress ring and changing numbers) drawn by
// SDL's software renderer at 540 x 960. Reports the median and 99th percentile frame time over
// a fixed run, and how often the glyph cache answered while the numbers changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Material.h"
#include "engine/scene/Renderers.h"
#include "engine/sdl/Frontend.h"
#include "engine/ui/Text.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

struct BusyFrame {
    std::unique_ptr<sdl::Frontend> frontend;
    std::vector<Text*> numbers;
    std::vector<Transform*> blocks;
    Image* ring = nullptr;
    int frame = 0;

    BusyFrame() {
        Engine::Instance().Shutdown();
        Resources::SetRoots({std::filesystem::path(SHOOTER_ASSETS_DIR) / "Resources",
                             std::filesystem::path(SHOOTER_BUILD_DIR) / "Resources"});
        std::string error;
        frontend = sdl::Frontend::OpenOffscreen(540, 960, &error);
        if (!frontend) {
            std::fprintf(stderr, "bench_sdl: %s\n", error.c_str());
            std::exit(1);
        }
        frontend->SetDrawEveryFrame(false);

        auto* camObj = GameObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->transform()->SetPosition({0, 4, -8});
        camObj->transform()->SetLocalEulerAngles({20, 0, 0});
        auto* cam = camObj->AddComponent<Camera>();
        cam->orthographic = false;
        cam->backgroundColor = Color::Bytes(20, 24, 40);

        auto road = std::make_shared<Material>();
        road->SetMainColor(Color::Bytes(60, 70, 110));
        auto* roadObj = GameObject::Create("road");
        roadObj->transform()->SetLocalEulerAngles({90, 0, 0});
        roadObj->transform()->SetLocalScale({6, 200, 1});
        auto* rr = roadObj->AddComponent<MeshRenderer>();
        rr->mesh = "Quad";
        rr->sharedMaterial = road;
        // 120 blocks along the road, long and short, in four colours.
        const Color colours[4] = {Color::Bytes(255, 77, 109), Color::Bytes(88, 168, 255),
                                  Color::Bytes(91, 224, 122), Color::Bytes(255, 211, 77)};
        for (int i = 0; i < 120; ++i) {
            auto* b = GameObject::Create("block");
            b->transform()->SetPosition({-2.f + float(i % 4) * 1.3f, 0.5f, 2.f + float(i) * 1.5f});
            b->transform()->SetLocalScale({1, 1, i % 5 == 0 ? 4.f : 1.f});
            auto* mr = b->AddComponent<MeshRenderer>();
            mr->mesh = "Cube";
            mr->sharedMaterial = std::make_shared<Material>();
            mr->sharedMaterial->SetMainColor(colours[i % 4]);
            blocks.push_back(b->transform());
        }
        for (int i = 0; i < 8; ++i) {
            auto* fx = GameObject::Create("fx");
            fx->transform()->SetPosition({-2.f + float(i) * 0.6f, 1, 3.f + float(i)});
            auto* ps = fx->AddComponent<ParticleSystem>();
            ps->loop = true;
            ps->startColor = colours[i % 4];
        }

        auto* canvas = MakeCanvas("Canvas", 0);
        for (int i = 0; i < 3; ++i)
            MakeImage("heart", canvas, {90, 90}, {-470.f + 100.f * float(i), 880})
                ->SetSprite("Atlas/common", "yxn_icn_ax1");
        for (int i = 0; i < 3; ++i)
            MakeImage("key", canvas, {90, 90}, {170.f + 100.f * float(i), 880})
                ->SetSprite("Atlas/common", "yxn_icn_ys2");
        ring = MakeImage("ring", canvas, {300, 300}, {0, -600});
        ring->SetSprite("Atlas/common", "white");
        ring->type = Image::Type::Filled;
        auto* bar = MakeImage("bar", canvas, {800, 30}, {0, 800});
        bar->color = Color::Bytes(255, 239, 26);
        for (int i = 0; i < 12; ++i) {
            auto* t = MakeRect("num", canvas, {500, 80},
                               {-250.f + 500.f * float(i % 2), 600.f - 90.f * float(i / 2)})
                          ->AddComponent<Text>();
            t->fontSize = 56;
            numbers.push_back(t);
        }
        Engine::Instance().Step(1 / 60.f);
    }
    ~BusyFrame() { Engine::Instance().Shutdown(); }

    void Next() {
        ++frame;
        for (size_t i = 0; i < numbers.size(); ++i)
            numbers[i]->text = "<color=#FFEF1A>Gold</color> " + std::to_string(frame * 37 + int(i) * 1000);
        for (Transform* b : blocks) {
            Vec3 p = b->position();
            p.z -= 0.15f;
            if (p.z < -4) p.z += 180;
            b->SetPosition(p);
        }
        ring->SetFillAmount(float(frame % 120) / 120.f);
        Engine::Instance().Step(1 / 60.f);
        frontend->DrawNow();
    }
};

void BM_BusyPlayFrame(benchmark::State& state) {
    BusyFrame scene;
    for (auto _ : state) scene.Next();
    const sdl::RenderStats s = scene.frontend->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["glyph_hit_rate"] = s.glyphLookups ? double(s.glyphHits) / double(s.glyphLookups) : 0;
}
BENCHMARK(BM_BusyPlayFrame)->Unit(benchmark::kMillisecond);

// Median and tail of a fixed run: a frame budget is about the slow frames, not the mean.
void PrintPercentiles() {
    BusyFrame scene;
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) scene.Next();  // fonts opened, textures loaded
    const int64_t lookups0 = scene.frontend->stats().glyphLookups, hits0 = scene.frontend->stats().glyphHits;
    for (int i = 0; i < 300; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        scene.Next();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const sdl::RenderStats s = scene.frontend->stats();
    const double lookups = double(s.glyphLookups - lookups0), hits = double(s.glyphHits - hits0);
    std::printf("busy play frame, software renderer, 540x960, %zu frames: median %.2f ms, p99 %.2f ms\n",
                ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100]);
    std::printf("  %d draw calls, %d world objects, %d canvas graphics per frame\n", s.drawCalls,
                s.worldObjects, s.graphics);
    std::printf("  glyph cache during play: %.0f lookups, hit rate %.4f\n", lookups,
                lookups > 0 ? hits / lookups : 0);
}

}  // namespace

int main(int argc, char** argv) {
    PrintPercentiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
