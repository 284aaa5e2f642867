// Download at wire speed, beside its reference in the same run: a 256 MB file fetched on loopback
// through the content core (the real path: the server's manifest asked first, the bytes hashed as
// they arrive, written in large blocks, checked, flushed to disk and renamed, the manifests saved
// off the frame) while the frame loop holds 60 frames a second, beside `curl -o /dev/null` of the
// same URL, from two servers: Debian's nginx (started here on a free loopback port with its own
// configuration under the build directory) and our shooter-content-server. Printed: the ratio of
// times (best and median of the runs, each run alternating ours and curl) and the networking work
// of every frame (the engine's network stage plus the core's step): 99th percentile, worst while
// the bytes flow, and the frame that delivers the file. A third reference bounds what any verified
// download can reach: `openssl dgst -sha1` of the same file from the page cache, since a file is kept
// only once its SHA-1 matches the manifest's and SHA-1 cannot be split across cores.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

#include "bench/Percentile.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GunConsts.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Percentile;

namespace {

constexpr size_t kBytes = 256u << 20;
constexpr int kRuns = 5;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// A child server process, stopped (SIGTERM, then reaped) with the object.
class Server {
public:
    Server(std::vector<std::string> args, int port) : port_(port) {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!Accepts(port_) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ok_ = Accepts(port_);
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

// nginx on its own configuration: one process, no logs of requests, sendfile as shipped.
std::unique_ptr<Server> StartNginx(const fs::path& root, std::string& why) {
    const fs::path bin = "/usr/sbin/nginx";
    if (!fs::exists(bin)) {
        why = "nginx is not installed (./dev bench installs it)";
        return nullptr;
    }
    const fs::path dir = testing_support::BuildDir() / "bench-nginx";
    fs::create_directories(dir / "tmp");
    const int port = FreePort();
    const std::string d = dir.string();
    std::ofstream(dir / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log "
        << d << "/error.log;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
        << "  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << d << "/tmp/body;\n  proxy_temp_path " << d
        << "/tmp/proxy;\n  fastcgi_temp_path " << d << "/tmp/fastcgi;\n  uwsgi_temp_path " << d
        << "/tmp/uwsgi;\n  scgi_temp_path " << d << "/tmp/scgi;\n"
        << "  server { listen 127.0.0.1:" << port << "; root " << root.string() << "; }\n}\n";
    auto server = std::make_unique<Server>(
        std::vector<std::string>{bin.string(), "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"},
        port);
    if (!server->ok()) {
        why = "nginx did not start (see " + d + "/error.log)";
        return nullptr;
    }
    return server;
}

std::unique_ptr<Server> StartContentServer(const fs::path& root, std::string& why) {
    const int port = FreePort();
    auto server = std::make_unique<Server>(
        std::vector<std::string>{(testing_support::BuildDir() / "bin/shooter-content-server").string(),
                                 "--root", root.string(), "--port", std::to_string(port)},
        port);
    if (!server->ok()) {
        why = "shooter-content-server did not start";
        return nullptr;
    }
    return server;
}

// The server tree: the big file and the group manifest that vouches for it, as the pack tool
// writes it. Made once for every benchmark of the run.
struct Tree {
    testing_support::TempDir dir;
    Tree() {
        const fs::path file = dir / "server/shooter/resources/big.bin";
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        std::mt19937_64 rng(42);
        std::vector<uint64_t> block(1 << 17);
        engine::Sha1Stream sha;
        for (size_t done = 0; done < kBytes; done += block.size() * 8) {
            for (auto& w : block) w = rng();
            const size_t n = std::min(kBytes - done, block.size() * 8);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            sha.Update({reinterpret_cast<const uint8_t*>(block.data()), n});
        }
        testing_support::WriteFile(
            dir / "server/shooter/resources.ver.txt",
            "Ver:1|FileCount:1\nbig.bin|" + sha.FinalBase64() + "|" + std::to_string(kBytes) + "\n");
        testing_support::WriteFile(dir / "packaged/allver_100.ver.txt", "Ver:1\nresources|h|0\n");
        testing_support::WriteFile(dir / "packaged/resources.ver.txt", "Ver:1|FileCount:0\n");
    }
    static Tree& Get() {
        static Tree tree;
        return tree;
    }
};

struct Figures {
    std::vector<double> ours, curl, sha1;  // seconds per run
    std::vector<double> transferNetMs;     // every frame while the bytes flow
    std::vector<double> deliveryMs;        // the frame that hands over the file, one per run
    int frames = 0, lateFrames = 0;
    std::string failure;
};
Figures g_nginx, g_ours;

// Per-frame networking time: two hooks around the engine's network stage (hooks of a stage run
// in the order they were added, and the request module adds its own on the first request).
struct NetStageClock {
    Clock::time_point start, end;
    int startHook = 0, endHook = 0;
};

double RunOursOnce(const fs::path& work, NetStageClock& net, Figures& fig) {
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
        net.start = net.end = f0;
        engine::Engine::Instance().Step(1.f / 60.f);
        const double stage = Seconds(net.end - net.start);
        const auto c0 = Clock::now();
        core.Update();
        const auto c1 = Clock::now();
        const double ms = (stage + Seconds(c1 - c0)) * 1000.0;
        (answered ? fig.deliveryMs : fig.transferNetMs).push_back(ms);
        ++fig.frames;
        if (c1 - f0 > frame) ++fig.lateFrames;
        std::this_thread::sleep_until(next);
        if (Seconds(Clock::now() - t0) > 300) break;
    }
    const double took = Seconds(Clock::now() - t0);
    if (!answered || error) fig.failure = error.value_or("no answer in 300 s");
    std::error_code ec;
    const fs::path cached = work / "data/vercache/resources/big.bin";
    if (fs::file_size(cached, ec) != kBytes && fig.failure.empty())
        fig.failure = "cached file has the wrong size";
    fs::remove(cached, ec);
    return took;
}

double RunSha1Once(const fs::path& file) {
    const std::string cmd = "openssl dgst -sha1 '" + file.string() + "' > /dev/null";
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? Seconds(Clock::now() - t0) : -1;
}

double RunCurlOnce(const std::string& url) {
    const std::string cmd = "curl -s -f -o /dev/null '" + url + "'";
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? Seconds(Clock::now() - t0) : -1;
}

void Download256MbBesideCurl(benchmark::State& state, bool nginx, Figures& fig) {
    engine::Log::SetConsole(false);
    engine::Time::SetTimeScale(1);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
    Tree& tree = Tree::Get();
    std::string why;
    const fs::path root = tree.dir / "server";
    auto server = nginx ? StartNginx(root, why) : StartContentServer(root, why);
    if (!server) return state.SkipWithError(why.c_str());
    const fs::path work = tree.dir / (nginx ? "run-nginx" : "run-ours");
    fs::remove_all(work / "data");
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"1.0.0","packageId":"bench","contentServerUrl":")" + server->Base() + R"("})",
        "bench"));
    FileUtility::SetStreamingAssetsRoot(tree.dir / "packaged");
    FileUtility::SetPersistentRoot(work / "data");
    GunResmgrNative::ResetForTests();

    NetStageClock net;
    auto& engine = engine::Engine::Instance();
    net.startHook =
        engine.AddHook(engine::FrameStage::Network, "bench-net-start", [&] { net.start = Clock::now(); });
    auto& core = GunResmgrNative::Instance();
    bool init = false;
    core.BeginInit(
        server->Base() + "/shooter/{0}", [&](const auto&) { init = true; }, {GunConsts::RES_GROUP_RES}, 5);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!init && Clock::now() < deadline) {
        engine.Step(1.f / 60.f);
        core.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!init) return state.SkipWithError("the local manifest did not build");
    net.endHook =
        engine.AddHook(engine::FrameStage::Network, "bench-net-end", [&] { net.end = Clock::now(); });

    const std::string url = server->Base() + "/shooter/resources/big.bin";
    for (auto _ : state) {
        // Alternating, so neither side always meets a colder page cache.
        const double ours = RunOursOnce(work, net, fig);
        const double curl = RunCurlOnce(url);
        const double sha1 = RunSha1Once(root / "shooter/resources/big.bin");
        if (!fig.failure.empty()) return state.SkipWithError(fig.failure.c_str());
        if (curl < 0) return state.SkipWithError("curl command failed");
        fig.ours.push_back(ours);
        fig.curl.push_back(curl);
        if (sha1 > 0) fig.sha1.push_back(sha1);
    }
    engine.RemoveHook(net.startHook);
    engine.RemoveHook(net.endHook);
    GunResmgrNative::ResetForTests();
    state.counters["ours_s"] = *std::min_element(fig.ours.begin(), fig.ours.end());
    state.counters["curl_s"] = *std::min_element(fig.curl.begin(), fig.curl.end());
}

void BM_Download256MbFromNginxBesideCurl(benchmark::State& state) {
    Download256MbBesideCurl(state, true, g_nginx);
}
void BM_Download256MbFromContentServerBesideCurl(benchmark::State& state) {
    Download256MbBesideCurl(state, false, g_ours);
}
BENCHMARK(BM_Download256MbFromNginxBesideCurl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseRealTime();
BENCHMARK(BM_Download256MbFromContentServerBesideCurl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseRealTime();

void Print(const char* server, const Figures& f) {
    if (f.ours.empty() || f.curl.empty()) return;
    const double bestOurs = *std::min_element(f.ours.begin(), f.ours.end());
    const double bestCurl = *std::min_element(f.curl.begin(), f.curl.end());
    const double medOurs = Percentile(f.ours, 0.5), medCurl = Percentile(f.curl, 0.5);
    std::printf(
        "download of 256 MB from %s on loopback, %zu runs: ours best %.3f s (%.0f MB/s), median %.3f s; "
        "curl -o /dev/null best %.3f s (%.0f MB/s), median %.3f s; ratio best %.2f, median %.2f (goal <= "
        "1.25)\n",
        server, f.ours.size(), bestOurs, 256 / bestOurs, medOurs, bestCurl, 256 / bestCurl, medCurl,
        bestOurs / bestCurl, medOurs / medCurl);
    if (!f.sha1.empty()) {
        const double sha = *std::min_element(f.sha1.begin(), f.sha1.end());
        std::printf(
            "  openssl dgst -sha1 of the same file (the floor of a verified download) best %.3f s (%.0f "
            "MB/s): "
            "ours / sha1 %.2f, curl / sha1 %.2f\n",
            sha, 256 / sha, bestOurs / sha, bestCurl / sha);
    }
    std::string delivery;
    for (double ms : f.deliveryMs)
        delivery += (delivery.empty() ? "" : ", ") + std::to_string(ms).substr(0, 5);
    std::printf(
        "  networking per frame over %d frames at 60/s: while transferring p99 %.3f ms, worst %.3f ms; the "
        "delivering frame of each run: %s ms (goal <= 2); %d frames over 16.7 ms\n",
        f.frames, Percentile(f.transferNetMs, 0.99),
        f.transferNetMs.empty() ? 0 : *std::max_element(f.transferNetMs.begin(), f.transferNetMs.end()),
        delivery.c_str(), f.lateFrames);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Print("nginx", g_nginx);
    Print("shooter-content-server", g_ours);
    benchmark::Shutdown();
    return 0;
}
