// Start-up on a warm cache: from loading the first scene to the moment the main screen may open
// (tables, languages, guide arrays and gun slots ready), over the packed content of the build
// tree. The 12-second bar is cosmetic and left out: its timer stands still (frames of zero game
// time) while the sequence runs at full speed. Also the same with the main screen built, which
// is what the player waits for after the bar.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/boot/GunLoadLayer.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunMainLayer.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using testing_support::BuildDir;

namespace {

struct WarmGame {
    testing_support::TempDir data;
    WarmGame() {
        engine::Log::SetThreshold(engine::LogLevel::Error);
        engine::Log::SetConsole(false);
        engine::BuildSettings::SetCurrent(engine::BuildSettings::Load(BuildDir() / "packaged/settings.json"));
        engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(data.path() / "settings.sqlite"));
        engine::AudioSystem::Instance().SetDevice(std::make_unique<engine::NullAudioDevice>());
        engine::Resources::SetRoots({testing_support::AssetsDir() / "Resources", BuildDir() / "Resources"});
        FileUtility::SetStreamingAssetsRoot(BuildDir() / "packaged");
        FileUtility::SetPersistentRoot(data.path());
        GunGameData::IsGuide(0);
        Boot(false);  // the first run writes the cache; every measured run finds it warm
    }
    ~WarmGame() {
        engine::Engine::Instance().Shutdown();
        engine::SettingsStore::SetCurrent(nullptr);
    }
    static void Frame() {
        engine::Engine::Instance().Step(0);
        std::this_thread::yield();
    }
    static bool Boot(bool toMain) {
        GunResmgrNative::ResetForTests();
        if (!engine::LoadScene("Scenes/Main")) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(GunLoadLayer::s_instance && GunLoadLayer::s_instance->IsStartUpReady())) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
        }
        if (!toMain) return true;
        GunLoadLayer::s_instance->OnOpenLoadSucceed();
        // The bar's tenth of a second is game time: frames of a tenth each.
        while (!GunMainLayer::s_instance) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Engine::Instance().Step(0.1f);
        }
        return true;
    }
};

void RunBoot(benchmark::State& state, bool toMain) {
    if (!fs::exists(BuildDir() / "packaged/settings.json")) {
        state.SkipWithError("content not packed (run ./dev bench)");
        return;
    }
    WarmGame game;
    for (auto _ : state) {
        if (!WarmGame::Boot(toMain)) {
            state.SkipWithError("start-up did not finish");
            return;
        }
        state.PauseTiming();
        engine::Engine::Instance().Shutdown();
        state.ResumeTiming();
    }
}

void BM_BootToStartUpReady(benchmark::State& state) {
    RunBoot(state, false);
}
void BM_BootToMainScreen(benchmark::State& state) {
    RunBoot(state, true);
}

BENCHMARK(BM_BootToStartUpReady)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BootToMainScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
