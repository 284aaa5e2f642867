// Content delivery figures, each beside a reference measured in the same run (the download
// figure lives in bench/download.cpp):
// - AES-128-CBC deciphering beside `openssl enc -d -aes-128-cbc` on the same bytes;
// - LoadAllConfig of every shipped table, packed by shooter-pack.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/resource/Encryption.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunConsts.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void Quiet() {
    engine::Log::SetConsole(false);
    engine::Time::SetTimeScale(1);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
}

// ---------------------------------------------------------------------------------------------
// Cipher

constexpr size_t kCipherBytes = 64u << 20;
const char* kCipherKey = "qwertyui";
double g_oursAesMBs = 0, g_opensslMBs = 0;

std::vector<uint8_t> Enciphered() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> plain(kCipherBytes);
        std::mt19937 rng(3);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        return Encryption::Encrypt(plain, kCipherKey);
    }();
    return bytes;
}

void BM_AesDecipherOurs(benchmark::State& state) {
    const auto cipher = Enciphered();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto plain = Encryption::Decrypt(cipher, kCipherKey);
        benchmark::DoNotOptimize(plain);
        const double mbs = static_cast<double>(cipher.size()) / (1 << 20) / Seconds(Clock::now() - t0);
        g_oursAesMBs = std::max(g_oursAesMBs, mbs);
        if (!plain) state.SkipWithError("decipher failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(BM_AesDecipherOurs)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_AesDecipherOpensslCli(benchmark::State& state) {
    testing_support::TempDir work;
    const auto cipher = Enciphered();
    const fs::path in = work / "cipher.bin";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(cipher.data()), static_cast<std::streamsize>(cipher.size()));
    std::string hex;
    for (uint8_t b : Encryption::GetRijndaelManaged(kCipherKey)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    // The command reads the bytes from a file (in the page cache after the write above), so its
    // figure carries a process start and a read that ours, working in memory, does not.
    const std::string cmd =
        "openssl enc -d -aes-128-cbc -K " + hex + " -iv " + hex + " -in '" + in.string() + "' -out /dev/null";
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("openssl command failed");
        const double mbs = static_cast<double>(cipher.size()) / (1 << 20) / Seconds(Clock::now() - t0);
        g_opensslMBs = std::max(g_opensslMBs, mbs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(BM_AesDecipherOpensslCli)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// LoadAllConfig

struct ConfigFigures {
    double bestSeconds = 0, workMs = 0;
    int frames = 0, tables = 0;
    size_t bytes = 0;
};
ConfigFigures g_config;

// Every table of assets/content/tables through shooter-pack (no songs: they play no part here).
std::optional<fs::path> PackShippedTables(const fs::path& work) {
    const fs::path assets = work / "assets";
    fs::create_directories(assets / "content/songs");
    fs::copy(testing_support::SourceDir() / "assets/content/tables", assets / "content/tables",
             fs::copy_options::recursive);
    fs::copy_file(testing_support::SourceDir() / "assets/settings.json", assets / "settings.json");
    const std::string cmd = "'" + (testing_support::BuildDir() / "bin/shooter-pack").string() +
                            "' --assets '" + assets.string() + "' --out '" + (work / "out").string() +
                            "' --packaged-songs '' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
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
        state.PauseTiming();
        GunResmgrNative::ResetForTests();
        GunResourceManager& facade = *GunResourceManager::Instance();
        facade.Resmgr = &GunResmgrNative::Instance();
        facade.loadedTexts.clear();
        bool init = false, loaded = false;
        facade.BeginInit([&] { init = true; });
        for (int i = 0; i < 600 && !init; ++i) {
            engine.Step(1.f / 60.f);
            std::this_thread::sleep_for(frame);
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto next = t0;
        double frameWork = 0;
        facade.LoadAllConfig([&] { loaded = true; });
        int frames = 0;
        for (; frames < 600 && !loaded; ++frames) {
            next += frame;
            const auto f0 = Clock::now();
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
        g_config.bytes = 0;
        for (const auto& [name, text] : facade.loadedTexts) g_config.bytes += text.size();
    }
    state.counters["tables"] = g_config.tables;
    state.counters["frames"] = g_config.frames;
}
BENCHMARK(BM_LoadAllConfigOfShippedTables)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_oursAesMBs > 0 && g_opensslMBs > 0)
        std::printf(
            "AES-128-CBC decipher of 64 MB, best of 7: ours %.0f MB/s, openssl command %.0f MB/s, ratio "
            "%.2f\n",
            g_oursAesMBs, g_opensslMBs, g_oursAesMBs / g_opensslMBs);
    if (g_config.tables > 0)
        std::printf(
            "LoadAllConfig of the shipped tables, best of 10 at 60 frames/s: %d tables (%zu bytes of text) "
            "in "
            "%.0f ms over %d frames, %.2f ms of it the frames' own work\n",
            g_config.tables, g_config.bytes, g_config.bestSeconds * 1000, g_config.frames, g_config.workMs);
    benchmark::Shutdown();
    return 0;
}
