// Content delivery figures, each beside a reference measured in the same run:
// - a 256 MB file downloaded from the content server on loopback through the content core while
//   the frame loop holds 60 frames a second, beside the curl command-line tool fetching the same
//   URL into a file (ratio of times, and the per-frame networking time: the engine's network
//   stage plus the core's step, 50th/99th percentile and worst);
// - AES-128-CBC deciphering beside `openssl enc -d -aes-128-cbc` on the same bytes;
// - LoadAllConfig of every shipped table, packed by shooter-pack.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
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

// The shooter-content-server of this build on a free port, stopped with the object.
class ContentServer {
public:
    explicit ContentServer(const fs::path& root) {
        const fs::path bin = testing_support::BuildDir() / "bin/shooter-content-server";
        const fs::path portFile = root.parent_path() / "port";
        fs::remove(portFile);
        pid_ = fork();
        if (pid_ == 0) {
            execl(bin.c_str(), bin.c_str(), "--root", root.c_str(), "--port", "0", "--port-file",
                  portFile.c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 500 && !fs::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(portFile) >> port_;
    }
    ~ContentServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return port_ > 0; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

void WriteRandom(const fs::path& file, size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 17);
    for (size_t done = 0; done < bytes; done += block.size() * 8) {
        for (auto& w : block) w = rng();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(bytes - done, block.size() * 8)));
    }
}

// ---------------------------------------------------------------------------------------------
// Download

constexpr size_t kDownloadBytes = 256u << 20;

struct DownloadFigures {
    double ours = 0, curl = 0;          // best run, seconds
    std::vector<double> frameNetMs;     // every frame of every run
    std::vector<double> transferNetMs;  // the same less the frame that delivers the result
    std::vector<double> deliveryMs;     // that frame: it hands over the file and saves the manifests
    int frames = 0, lateFrames = 0;
    std::string failure;
};
DownloadFigures g_download;

// Per-frame networking time: two hooks around the engine's network stage (hooks of a stage run
// in the order they were added, and the request module adds its own on the first request).
struct NetStageClock {
    Clock::time_point start, end;
    int startHook = 0, endHook = 0;
};

double RunOursOnce(const fs::path& work, NetStageClock& net, DownloadFigures& fig) {
    auto& core = GunResmgrNative::Instance();
    bool answered = false;
    std::optional<std::string> error;
    const auto t0 = Clock::now();
    core.Download(
        GunConsts::RES_GROUP_RES, "big.bin",
        [&](GunResInfo*, const std::optional<std::string>& e) { answered = true, error = e; }, nullptr);
    const auto frame = std::chrono::microseconds(16667);
    auto next = Clock::now();
    while (!answered) {
        next += frame;
        const auto f0 = Clock::now();
        engine::Engine::Instance().Step(1.f / 60.f);
        const double stage = Seconds(net.end - net.start);
        const auto c0 = Clock::now();
        core.Update();
        const auto c1 = Clock::now();
        const double ms = (stage + Seconds(c1 - c0)) * 1000.0;
        fig.frameNetMs.push_back(ms);
        (answered ? fig.deliveryMs : fig.transferNetMs).push_back(ms);
        ++fig.frames;
        if (c1 - f0 > frame) ++fig.lateFrames;
        std::this_thread::sleep_until(next);
        if (Seconds(Clock::now() - t0) > 300) break;
    }
    const double took = Seconds(Clock::now() - t0);
    if (!answered || error) fig.failure = error.value_or("no answer in 300 s");
    std::error_code ec;
    if (fs::file_size(work / "data/vercache/resources/big.bin", ec) != kDownloadBytes && fig.failure.empty())
        fig.failure = "cached file has the wrong size";
    fs::remove(work / "data/vercache/resources/big.bin", ec);
    return took;
}

double RunCurlOnce(const fs::path& work, const std::string& url) {
    const fs::path out = work / "curl.bin";
    const std::string cmd = "curl -s -f -o '" + out.string() + "' '" + url + "'";
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    const double took = Seconds(Clock::now() - t0);
    std::error_code ec;
    const bool ok = rc == 0 && fs::file_size(out, ec) == kDownloadBytes;
    fs::remove(out, ec);
    return ok ? took : -1;
}

void BM_Download256MbAt60FpsBesideCurl(benchmark::State& state) {
    Quiet();
    testing_support::TempDir work;
    WriteRandom(work / "server/shooter/resources/big.bin", kDownloadBytes);
    testing_support::WriteFile(work / "packaged/allver_100.ver.txt", "Ver:1\nresources|h|0\n");
    testing_support::WriteFile(work / "packaged/resources.ver.txt", "Ver:1|FileCount:0\n");
    ContentServer server(work / "server");
    if (!server.ok()) return state.SkipWithError("shooter-content-server did not start");
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"1.0.0","packageId":"bench","contentServerUrl":")" + server.Base() + R"("})",
        "bench"));
    FileUtility::SetStreamingAssetsRoot(work / "packaged");
    FileUtility::SetPersistentRoot(work / "data");
    GunResmgrNative::ResetForTests();

    NetStageClock net;
    auto& engine = engine::Engine::Instance();
    net.startHook =
        engine.AddHook(engine::FrameStage::Network, "bench-net-start", [&] { net.start = Clock::now(); });
    auto& core = GunResmgrNative::Instance();
    bool init = false;
    core.BeginInit(
        server.Base() + "/shooter/{0}", [&](const auto&) { init = true; }, {GunConsts::RES_GROUP_RES}, 5);
    for (int i = 0; i < 600 && !init; ++i) {
        engine.Step(1.f / 60.f);
        core.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!init) return state.SkipWithError("the local manifest did not build");
    net.endHook =
        engine.AddHook(engine::FrameStage::Network, "bench-net-end", [&] { net.end = Clock::now(); });

    const std::string url = server.Base() + "/shooter/resources/big.bin";
    for (auto _ : state) {
        // Alternating, so neither side always meets a colder page cache.
        const double ours = RunOursOnce(work.path(), net, g_download);
        const double curl = RunCurlOnce(work.path(), url);
        if (!g_download.failure.empty()) return state.SkipWithError(g_download.failure.c_str());
        if (curl < 0) return state.SkipWithError("curl command failed");
        g_download.ours = g_download.ours > 0 ? std::min(g_download.ours, ours) : ours;
        g_download.curl = g_download.curl > 0 ? std::min(g_download.curl, curl) : curl;
    }
    engine.RemoveHook(net.startHook);
    engine.RemoveHook(net.endHook);
    GunResmgrNative::ResetForTests();
    state.counters["ours_s"] = g_download.ours;
    state.counters["curl_s"] = g_download.curl;
}
BENCHMARK(BM_Download256MbAt60FpsBesideCurl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& d = g_download;
    if (d.ours > 0 && d.curl > 0) {
        std::printf(
            "download of 256 MB on loopback, best of 5: ours %.2f s (%.0f MB/s) at 60 frames/s, curl command "
            "%.2f s (%.0f MB/s), ratio %.2f (goal <= 1.25)\n",
            d.ours, 256 / d.ours, d.curl, 256 / d.curl, d.ours / d.curl);
        std::printf(
            "networking per frame over %d frames: p50 %.3f ms, p99 %.3f ms (goal <= 2), worst %.1f ms; "
            "%d frames over 16.7 ms\n",
            d.frames, Percentile(d.frameNetMs, 0.5), Percentile(d.frameNetMs, 0.99),
            d.frameNetMs.empty() ? 0 : *std::max_element(d.frameNetMs.begin(), d.frameNetMs.end()),
            d.lateFrames);
        std::string delivery;
        for (double ms : d.deliveryMs)
            delivery += (delivery.empty() ? "" : ", ") + std::to_string(ms).substr(0, 5);
        std::printf(
            "  while transferring: p99 %.3f ms, worst %.3f ms; the delivering frame of each run: %s ms\n",
            Percentile(d.transferNetMs, 0.99),
            d.transferNetMs.empty() ? 0 : *std::max_element(d.transferNetMs.begin(), d.transferNetMs.end()),
            delivery.c_str());
    }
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
