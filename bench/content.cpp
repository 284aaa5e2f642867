// Content delivery figures, each beside a reference measured in the same run (the download
// figure lives in bench/download.cpp):
// - LoadAllConfig of every shipped table, packed by shooter-pack.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Sets process-wide state: the in-memory store keeps the benchmark off any settings saved on disk.
void Quiet() {
    engine::Log::SetConsole(false);
    engine::Time::SetTimeScale(1);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
}

// ---------------------------------------------------------------------------------------------
// LoadAllConfig

struct ConfigFigures {
    // Zero bestSeconds means no run has been recorded yet. workMs and frames belong to the fastest
    // run, while tables and bytes come from the latest one.
    double bestSeconds = 0, workMs = 0;
    int frames = 0, tables = 0;
    size_t bytes = 0;
};
ConfigFigures g_config;

// Every table of assets/content/tables through shooter-pack (no songs: they play no part here).
std::optional<fs::path> PackShippedTables(const fs::path& work) {
    const fs::path assets = work / "assets";
    // Creates the empty songs directory and, with it, the content directory that the copy of the
    // tables needs as an existing parent.
    fs::create_directories(assets / "content/songs");
    fs::copy(testing_support::SourceDir() / "assets/content/tables", assets / "content/tables",
             fs::copy_options::recursive);
    fs::copy_file(testing_support::SourceDir() / "assets/settings.json", assets / "settings.json");
    // The single quotes keep paths with spaces in one argument. The tool's error output is
    // dropped, so a failure shows only as a non-zero status, which becomes nullopt.
    const std::string cmd = "'" + (testing_support::BuildDir() / "bin/shooter-pack").string() +
                            "' --assets '" + assets.string() + "' --out '" + (work / "out").string() +
                            "' --packaged-songs '' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    // The result lies inside work, so the caller has to keep that directory alive while the tables
    // are in use.
    return work / "out/packaged";
}

// Boot's configuration load as the player meets it: frames paced at 60 a second, from the call
// to `finish`. The work figure is the frames' own time; the rest is waiting for the next frame.
void BM_LoadAllConfigOfShippedTables(benchmark::State& state) {
    Quiet();
    testing_support::TempDir work;
    auto packaged = PackShippedTables(work.path());
    if (!packaged) return state.SkipWithError("shooter-pack failed on the shipped tables");
    engine::BuildSettings::SetCurrent(engine::BuildSettings::Load(*packaged / "settings.json"));
    FileUtility::SetStreamingAssetsRoot(*packaged);
    FileUtility::SetPersistentRoot(work / "data");
    auto& engine = engine::Engine::Instance();
    const auto frame = std::chrono::microseconds(16667);
    for (auto _ : state) {
        // Resetting the core and running BeginInit again are kept off the clock. Every iteration
        // then starts its load with no texts held from the previous one.
        state.PauseTiming();
        GunResmgrNative::ResetForTests();
        GunResourceManager& facade = *GunResourceManager::Instance();
        facade.Resmgr = &GunResmgrNative::Instance();
        facade.loadedTexts.clear();
        bool init = false, loaded = false;
        facade.BeginInit([&] { init = true; });
        // Gives up after 600 steps, at least ten seconds at 16.667 ms of sleep each.
        for (int i = 0; i < 600 && !init; ++i) {
            engine.Step(1.f / 60.f);
            std::this_thread::sleep_for(frame);
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        // Deadlines advance from t0, not from the end of each frame, so a frame's work comes out
        // of its sleep: 3 ms of work leaves about 13.7 ms to wait. After an overrun sleep_until
        // returns at once until the schedule is caught up.
        auto next = t0;
        double frameWork = 0;
        facade.LoadAllConfig([&] { loaded = true; });
        int frames = 0;
        // The frame that sets loaded still sleeps to its deadline before the loop ends, so the
        // time taken is at least the frame count times 16.667 ms: 12 frames give about 200 ms.
        for (; frames < 600 && !loaded; ++frames) {
            next += frame;
            const auto f0 = Clock::now();
            // Only Step is summed here. Work done inside the LoadAllConfig call itself counts in
            // the total time but not in frameWork.
            engine.Step(1.f / 60.f);
            frameWork += Seconds(Clock::now() - f0);
            std::this_thread::sleep_until(next);
        }
        const double took = Seconds(Clock::now() - t0);
        if (!loaded) return state.SkipWithError("LoadAllConfig never finished");
        if (g_config.bestSeconds == 0 || took < g_config.bestSeconds) {
            g_config.bestSeconds = took;
            g_config.workMs = frameWork * 1000;
            g_config.frames = frames;
        }
        g_config.tables = static_cast<int>(facade.loadedTexts.size());
        // Summed afresh each iteration, so the printed size is that of one load and not of all
        // ten.
        g_config.bytes = 0;
        for (const auto& [name, text] : facade.loadedTexts) g_config.bytes += text.size();
    }
    state.counters["tables"] = g_config.tables;
    state.counters["frames"] = g_config.frames;
}
// Most of each iteration is spent asleep, which CPU time would leave out, hence real time. The ten
// iterations are the "best of 10" that main prints.
BENCHMARK(BM_LoadAllConfigOfShippedTables)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The table count stays 0 when packing failed or no load finished, and then there are no
    // figures to print.
    if (g_config.tables > 0)
        std::printf(
            "LoadAllConfig of the shipped tables, best of 10 at 60 frames/s: %d tables (%zu bytes of text) "
            "in "
            "%.0f ms over %d frames, %.2f ms of it the frames' own work\n",
            g_config.tables, g_config.bytes, g_config.bestSeconds * 1000, g_config.frames, g_config.workMs);
    benchmark::Shutdown();
    return 0;
}
