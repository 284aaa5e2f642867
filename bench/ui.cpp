// UI hot paths over a 200-widget screen: pointer dispatch (a tap through raycast and handlers),
// the raycast alone, and a whole frame with a layout group, a scrolling list and running tweens.
#include <benchmark/benchmark.h>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Text.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace testing_support;

namespace {

// 10 rows of 20 widgets: 10 row panels, 100 buttons and 100 labels.
struct Screen200 {
    int clicks = 0;
    GameObject* canvas = nullptr;
    Vec2 target{};

    // The engine is one shared instance, so it is shut down first to start without objects from an
    // earlier benchmark.
    Screen200() {
        Engine::Instance().Shutdown();
        canvas = MakeCanvas("Canvas", 0);
        for (int r = 0; r < 10; ++r) {
            // Rows step down by 170 from y = 800, so row 9 sits at -730.
            auto* row = MakeImage("row" + std::to_string(r), canvas, {1000, 150}, {0, 800.f - 170.f * r});
            row->gameObject()->AddComponent<HorizontalLayoutGroup>()->spacing = 4;
            for (int i = 0; i < 10; ++i) {
                MakeButton("btn" + std::to_string(i), row->gameObject(), {45, 140}, {}, &clicks);
                MakeRect("label" + std::to_string(i), row->gameObject(), {45, 140})
                    ->AddComponent<Text>()
                    ->text = "<color=#FFEF1A>12.3k</color>";
            }
        }
        // One frame has to run before the tap point is taken, because the buttons get their places
        // from the row's layout group.
        Engine::Instance().Step(1 / 60.f);
        target = EventSystem::ScreenPointOf(*canvas->transform()->Find("row5/btn4")->gameObject());
    }
    ~Screen200() { Engine::Instance().Shutdown(); }
};

void BM_TapDispatch(benchmark::State& state) {
    Screen200 screen;
    auto& es = EventSystem::current();
    for (auto _ : state) {
        es.PointerDown(0, screen.target);
        es.PointerUp(0, screen.target);
        es.ProcessQueued();
    }
    // Each iteration must give exactly one click; otherwise the time measured would not be that of
    // a full tap.
    if (screen.clicks != static_cast<int>(state.iterations())) state.SkipWithError("taps did not click");
}
BENCHMARK(BM_TapDispatch);

void BM_RaycastAll(benchmark::State& state) {
    Screen200 screen;
    std::vector<RaycastResult> hits;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations reuse the buffer.
        hits.clear();
        EventSystem::current().RaycastAll(screen.target, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_RaycastAll);

void BM_FullFrame(benchmark::State& state) {
    Screen200 screen;
    for (int r = 0; r < 10; ++r) {
        // Endless yoyo tweens never finish, so ten rows are still moving however many frames the
        // benchmark runs.
        DOLocalMoveX(screen.canvas->transform()->Find("row" + std::to_string(r)), 50, 1)
            ->SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) Engine::Instance().Step(1 / 60.f);
}
BENCHMARK(BM_FullFrame);

}  // namespace

BENCHMARK_MAIN();
