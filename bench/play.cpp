// A whole three-minute dense song played headless by the autoplay bot at 60 steps a second, on
// the real scene, HUD, pools and tables: logic time per frame (median, 99th percentile), heap
// allocations per frame after the first second of play, and how the cost of a frame grows with
// the number of blocks on the road. Figures are printed; nothing is asserted.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/play/GunAutoplaySource.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunNodeTable.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Three minutes in half-minute sections of 2, 6 and 12 entries a second (so the road holds from
// a few to forty blocks): taps across the road, holds, colour changes, gold runs, three stars
// and a key.
std::vector<NodeData> DenseSong() {
    std::vector<NodeData> map;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> lane(0.05f, 0.95f);
    int index = 1;
    const float rates[] = {2, 6, 12, 6, 2, 12};
    for (float t = 1.0f; t < 180.0f; t += 1.0f / rates[std::min(5, static_cast<int>(t / 30))]) {
        NodeData e;
        e.index = index++;
        e.time = t;
        e.posX = lane(rng);
        const int roll = index % 40;
        if (roll == 7) {
            e.type = eBlockType::Long;
            e.startTime = t;
            e.endTime = t + 0.5f;
            e.time = t + 0.25f;
            t += 0.5f;
        } else if (roll == 13) {
            e.type = eBlockType::ChangeColor;
        } else if (roll >= 30 && roll < 34) {
            e.type = eBlockType::Gold;
        } else {
            e.type = eBlockType::Normal;
        }
        map.push_back(e);
    }
    for (float at : {40.f, 90.f, 150.f}) {
        auto it = std::min_element(map.begin(), map.end(), [at](const NodeData& a, const NodeData& b) {
            return std::fabs(a.time - at) < std::fabs(b.time - at);
        });
        it->type = eBlockType::Star;
    }
    map[map.size() / 2].type = eBlockType::Key;
    return map;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * p)];
}

}  // namespace

int main() {
    engine::Log::SetThreshold(engine::LogLevel::Warning);
    engine::Log::SetConsole(false);
    engine::Clock::Set(engine::DateTime::FromParts(2026, 3, 15, 10, 0, 0));
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
    engine::Resources::SetRoots(
        {testing_support::AssetsDir() / "Resources", testing_support::BuildDir() / "Resources"});
    if (!testing_support::LoadMainScene()) {
        std::fprintf(stderr, "no first scene\n");
        return 1;
    }
    testing_support::LoadShippedTables();
    GunGameData::IsGuide(0);
    GunGameData::GameSceneEnterCnt(5);
    GunAudioScript::getAudioScript();

    std::vector<NodeData> map = DenseSong();
    GunGameData::LastSongPlayId(12);
    GunNodeTable::Instance()->speed = 9;
    engine::GameObject* root = engine::Instantiate(engine::Resources::LoadTemplate("Prefabs/Scene/Scene1"));
    GunGameScene* scene = root->GetComponent<GunGameScene>();
    scene->Init(12, map, "");
    GunAutoplaySource source;
    auto* bot = engine::GameObject::Create("bot")->AddComponent<engine::autoplay::AutoplayBot>();
    bot->SetSource(&source);

    const float dt = 1.0f / 60;
    std::vector<double> frameMs;
    std::vector<long> allocs;
    std::map<int, std::pair<double, int>> byBlocks;  // blocks on the road (tens) → total ms, frames
    while (GunGameScene::instance && scene->gameState != GunGameScene::eGameState::End) {
        const bool playing =
            scene->gameState == GunGameScene::eGameState::Gaming && scene->musicPlayTime > 1.0f;
        const int onRoad = playing ? static_cast<int>(scene->CurShowBlocks().size()) : 0;
        g_allocations = 0;
        g_counting = playing;
        const auto t0 = std::chrono::steady_clock::now();
        engine::Engine::Instance().Step(dt);
        const auto t1 = std::chrono::steady_clock::now();
        g_counting = false;
        if (!playing) continue;
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        frameMs.push_back(ms);
        allocs.push_back(g_allocations.load());
        auto& bucket = byBlocks[onRoad / 10 * 10];
        bucket.first += ms;
        ++bucket.second;
    }
    long totalAllocs = 0, framesWithAllocs = 0;
    for (long a : allocs) {
        totalAllocs += a;
        framesWithAllocs += a > 0;
    }
    std::printf("dense song: %zu entries, %zu frames measured after the first second\n", map.size(),
                frameMs.size());
    std::printf("play: perfect %d good %d miss %d gold %lld\n", GunGameData::PerfectCnt, GunGameData::GoodCnt,
                scene->missCount, static_cast<long long>(scene->goldCount));
    std::printf("logic time per frame: median %.3f ms, p99 %.3f ms, max %.3f ms\n", Percentile(frameMs, 0.5),
                Percentile(frameMs, 0.99), Percentile(frameMs, 1.0));
    std::printf("heap allocations per frame: mean %.2f, frames with any %ld of %zu, max %ld\n",
                static_cast<double>(totalAllocs) / static_cast<double>(allocs.size()), framesWithAllocs,
                allocs.size(), *std::max_element(allocs.begin(), allocs.end()));
    std::printf("cost by blocks on the road:\n");
    for (const auto& [tens, sum] : byBlocks)
        std::printf("  %3d-%3d blocks: %.3f ms per frame over %d frames\n", tens, tens + 9,
                    sum.first / sum.second, sum.second);
    engine::Engine::Instance().Shutdown();
    return 0;
}
