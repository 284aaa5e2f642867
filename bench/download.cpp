// Download at wire speed, beside its reference in the same run, from the content server players
// meet: Debian's nginx on the repo's configuration (deploy/nginx, started by shooter-serve on a
// free loopback port). A song of the build's server tree and a 256 MB file are fetched through the
// content core (the real path: the server's manifest asked first, the bytes hashed as they arrive,
// written in large blocks, checked, flushed to disk and renamed, the manifests saved off the
// frame) while the frame loop holds 60 frames a second, beside `curl -o FILE` of the same URL.
// Printed: the ratio of times (best and median of the runs, each run alternating ours and curl)
// and the networking work of every frame (the engine's network stage plus the core's step): 99th
// percentile, worst while the bytes flow, and the frame that delivers the file. A third reference
// bounds what any verified download can reach: `openssl dgst -sha1` of the same file from the page
// cache, since a file is kept only once its SHA-1 matches the manifest's.
// Then what the same nginx answers to abuse a home-made server once fell to (601 ranges, slow
// headers from many clients, 200 MB of headers, odd ranges, a NUL in the path, a link out of the
// tree); how many requests a second it answers on kept-alive connections (wrk, Debian's package,
// against the manifest and the song, beside a new connection for every request); and the game's
// peak memory when a server claims a 10 GB manifest, beside a run that downloads a song from nginx
// (each a process of its own: ru_maxrss).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"
#include "tests/support/HttpServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Percentile;

namespace {

constexpr size_t kBytes = 256u << 20;
constexpr int kRuns = 5;
constexpr int kSongRuns = 30;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The server tree: the big file, the longest song of this build's server tree and the group
// manifest that vouches for both, as the pack tool writes it, plus a link out of the tree. Made
// once for every benchmark of the run.
struct Tree {
    testing_support::TempDir dir;
    uint64_t songBytes = 0;
    Tree() {
        const fs::path resources = dir / "server/shooter/resources";
        fs::create_directories(resources);
        std::ofstream out(resources / "big.bin", std::ios::binary);
        std::mt19937_64 rng(42);
        std::vector<uint64_t> block(1 << 17);
        engine::Sha1Stream sha;
        for (size_t done = 0; done < kBytes; done += block.size() * 8) {
            for (auto& w : block) w = rng();
            const size_t n = std::min(kBytes - done, block.size() * 8);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            sha.Update({reinterpret_cast<const uint8_t*>(block.data()), n});
        }
        std::string manifest = "big.bin|" + sha.FinalBase64() + "|" + std::to_string(kBytes) + "\n";
        // The longest song the build packed (./dev bench packs the release tree first).
        fs::path song;
        std::error_code ec;
        for (const auto& e :
             fs::directory_iterator(testing_support::BuildDir() / "server/shooter/resources/Songs", ec))
            if (e.path().extension() == ".mp3" && (song.empty() || e.file_size() > fs::file_size(song)))
                song = e.path();
        if (!song.empty()) {
            const std::string bytes = testing_support::ReadFile(song);
            testing_support::WriteFile(resources / "song.mp3", bytes);
            songBytes = bytes.size();
            manifest += "song.mp3|" + engine::Sha1Base64(bytes) + "|" + std::to_string(bytes.size()) + "\n";
        }
        testing_support::WriteFile(
            dir / "server/shooter/resources.ver.txt",
            "Ver:1|FileCount:" + std::to_string(song.empty() ? 1 : 2) + "\n" + manifest);
        testing_support::WriteFile(dir / "packaged/allver_100.ver.txt", "Ver:1\nresources|h|0\n");
        testing_support::WriteFile(dir / "packaged/resources.ver.txt", "Ver:1|FileCount:0\n");
        testing_support::WriteFile(dir / "secret.txt", "root:secret\n");
        fs::create_symlink(dir / "secret.txt", resources / "passwd.mp3");
    }
    static Tree& Get() {
        static Tree tree;
        return tree;
    }
    fs::path root() { return dir / "server"; }
};

// One nginx for the whole run, on the repo's configuration.
testing_support::ContentServer& Nginx() {
    static testing_support::ContentServer server(Tree::Get().root());
    return server;
}

struct Figures {
    std::vector<double> ours, curl, sha1;  // seconds per run
    std::vector<double> transferNetMs;     // every frame while the bytes flow
    std::vector<double> deliveryMs;        // the frame that hands over the file, one per run
    int frames = 0, lateFrames = 0;
    std::string failure;
};
Figures g_big, g_song;

// Per-frame networking time: two hooks around the engine's network stage (hooks of a stage run
// in the order they were added, and the request module adds its own on the first request).
struct NetStageClock {
    Clock::time_point start, end;
    int startHook = 0, endHook = 0;
};

double RunOursOnce(const fs::path& work, const std::string& name, uint64_t bytes, NetStageClock& net,
                   Figures& fig) {
    auto& core = GunResmgrNative::Instance();
    bool answered = false;
    std::optional<std::string> error;
    const auto t0 = Clock::now();
    core.Download(
        GunConsts::RES_GROUP_RES, name,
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
        if (answered) break;
        std::this_thread::sleep_until(next);
        if (Seconds(Clock::now() - t0) > 300) break;
    }
    const double took = Seconds(Clock::now() - t0);
    if (!answered || error) fig.failure = error.value_or("no answer in 300 s");
    std::error_code ec;
    const fs::path cached = work / "data/vercache/resources" / name;
    if (fs::file_size(cached, ec) != bytes && fig.failure.empty())
        fig.failure = "cached file has the wrong size";
    fs::remove(cached, ec);
    // Asked for again next run, as a file the cache does not hold.
    if (GunResInfo* e = core.GetResInfo(GunConsts::RES_GROUP_RES, name)) e->state = ResState_UseRemote;
    return took;
}

double RunCommand(const std::string& cmd) {
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? Seconds(Clock::now() - t0) : -1;
}

void DownloadBesideCurl(benchmark::State& state, const std::string& name, Figures& fig) {
    engine::Log::SetConsole(false);
    engine::Time::SetTimeScale(1);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
    Tree& tree = Tree::Get();
    const uint64_t bytes = name == "big.bin" ? kBytes : tree.songBytes;
    if (bytes == 0) return state.SkipWithError("no song in the build's server tree (./dev bench packs it)");
    auto& server = Nginx();
    if (server.url().empty()) return state.SkipWithError("nginx did not start (see the bench's nginx logs)");
    const fs::path work = tree.dir / ("run-" + name);
    fs::remove_all(work / "data");
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"1.0.0","packageId":"bench","contentServerUrl":")" + server.url() + R"("})",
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
        server.url() + "/shooter/{0}", [&](const auto&) { init = true; }, {GunConsts::RES_GROUP_RES}, 5);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!init && Clock::now() < deadline) {
        engine.Step(1.f / 60.f);
        core.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!init) return state.SkipWithError("the local manifest did not build");
    net.endHook =
        engine.AddHook(engine::FrameStage::Network, "bench-net-end", [&] { net.end = Clock::now(); });

    const std::string url = server.url() + "/shooter/resources/" + name;
    const fs::path file = tree.root() / "shooter/resources" / name;
    const fs::path curlOut = work / "curl.out";
    // The first run also fetches the server's manifest, once for the run as the game does: not timed.
    RunOursOnce(work, name, bytes, net, fig);
    if (!fig.failure.empty()) return state.SkipWithError(fig.failure.c_str());
    fig = {};
    for (auto _ : state) {
        // Alternating, so neither side always meets a colder page cache.
        const double ours = RunOursOnce(work, name, bytes, net, fig);
        const double curl = RunCommand("curl -s -f -o '" + curlOut.string() + "' '" + url + "'");
        const double sha1 = RunCommand("openssl dgst -sha1 '" + file.string() + "' > /dev/null");
        std::error_code ec;
        fs::remove(curlOut, ec);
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

void BM_DownloadSongFromNginxBesideCurl(benchmark::State& state) {
    DownloadBesideCurl(state, "song.mp3", g_song);
}
void BM_Download256MbFromNginxBesideCurl(benchmark::State& state) {
    DownloadBesideCurl(state, "big.bin", g_big);
}
BENCHMARK(BM_DownloadSongFromNginxBesideCurl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSongRuns)
    ->UseRealTime();
BENCHMARK(BM_Download256MbFromNginxBesideCurl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseRealTime();

void Print(const char* what, double mb, const Figures& f) {
    if (f.ours.empty() || f.curl.empty()) return;
    const double bestOurs = *std::min_element(f.ours.begin(), f.ours.end());
    const double bestCurl = *std::min_element(f.curl.begin(), f.curl.end());
    const double medOurs = Percentile(f.ours, 0.5), medCurl = Percentile(f.curl, 0.5);
    std::printf(
        "download of %s (%.1f MB) from nginx on loopback, %zu runs: ours best %.3f s (%.0f MB/s), median "
        "%.3f s; "
        "curl -o FILE best %.3f s (%.0f MB/s), median %.3f s; ratio best %.2f, median %.2f (goal <= 1.25)\n",
        what, mb, f.ours.size(), bestOurs, mb / bestOurs, medOurs, bestCurl, mb / bestCurl, medCurl,
        bestOurs / bestCurl, medOurs / medCurl);
    if (!f.sha1.empty()) {
        const double sha = *std::min_element(f.sha1.begin(), f.sha1.end());
        std::printf(
            "  openssl dgst -sha1 of the same file (the floor of a verified download) best %.3f s (%.0f "
            "MB/s): "
            "ours / sha1 %.2f, curl / sha1 %.2f\n",
            sha, mb / sha, bestOurs / sha, bestCurl / sha);
    }
    if (bestOurs < 2 / 60.0)
        std::printf(
            "  a finished transfer is handed over in the next frame's network stage, so at 60 frames a "
            "second nothing arrives sooner than 16.7 ms after it is asked for: curl's best / that frame "
            "%.2f\n",
            bestCurl * 60);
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

// ---- what nginx answers to abuse --------------------------------------------------------------

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

struct Reply {
    std::string status;  // the status line, or what went wrong
    uint64_t bytes = 0;  // all that came back, head and body
};

// Sends `request` whole and reads until the server closes.
Reply Exchange(int port, const std::string& request) {
    Reply r;
    const int fd = Connect(port);
    if (fd < 0) return {"no connection", 0};
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        r.status = "send failed";
    std::string head;
    char buf[65536];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
        if (head.size() < 256) head.append(buf, static_cast<size_t>(std::min<ssize_t>(n, 256)));
        r.bytes += static_cast<uint64_t>(n);
    }
    close(fd);
    if (!head.empty()) r.status = head.substr(0, head.find("\r\n"));
    if (r.status.empty()) r.status = "closed without an answer";
    return r;
}

std::string Get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n";
}

// The resident memory of nginx, master and workers, in KB.
long NginxRssKb(const fs::path& prefix) {
    long pid = 0;
    std::ifstream(prefix / "nginx.pid") >> pid;
    std::vector<long> pids{pid};
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (long c; children >> c;) pids.push_back(c);
    long total = 0;
    for (long p : pids) {
        std::ifstream status("/proc/" + std::to_string(p) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
    }
    return total;
}

void PrintAbuse() {
    auto& server = Nginx();
    if (server.url().empty()) return;
    const int port = std::atoi(server.url().substr(server.url().rfind(':') + 1).c_str());
    const std::string song =
        Tree::Get().songBytes ? "/shooter/resources/song.mp3" : "/shooter/resources/big.bin";
    std::printf("nginx on deploy/nginx against abuse:\n");

    std::string ranges = "Range: bytes=";
    for (int i = 0; i < 601; ++i) ranges += (i ? "," : "") + std::string("0-1000000");
    ranges += "\r\n";
    const Reply many = Exchange(port, Get(song, ranges));
    std::printf(
        "  one %zu-byte request with 601 overlapping ranges of %s (%llu bytes): \"%s\", %llu bytes back\n",
        Get(song, ranges).size(), song.c_str(), static_cast<unsigned long long>(Tree::Get().songBytes),
        many.status.c_str(), static_cast<unsigned long long>(many.bytes));

    for (const auto& [what, request] : std::vector<std::pair<std::string, std::string>>{
             {"Range: bytes=-10", Get(song, "Range: bytes=-10\r\n")},
             {"Range: bytes=-0", Get(song, "Range: bytes=-0\r\n")},
             {"%00 in the path", Get(song + "%00.txt")},
             {"a link in the tree to a file outside it", Get("/shooter/resources/passwd.mp3")},
             {"../ out of the tree", Get("/shooter/../secret.txt")}}) {
        const Reply r = Exchange(port, request);
        std::printf("  %s: \"%s\", %llu bytes back\n", what.c_str(), r.status.c_str(),
                    static_cast<unsigned long long>(r.bytes));
    }

    // 30 clients each sending a header byte every 2 s while another asks for a file twice a second.
    constexpr int kSlow = 30;
    std::atomic<bool> stop{false};
    std::atomic<int> dropped{0};
    std::vector<double> droppedAfter(kSlow, -1);
    std::vector<std::thread> slow;
    const auto t0 = Clock::now();
    for (int i = 0; i < kSlow; ++i)
        slow.emplace_back([&, i] {
            const int fd = Connect(port);
            if (fd < 0) return;
            const std::string start = "GET " + song + " HTTP/1.1\r\nX-Slow: ";
            send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            while (!stop) {
                if (send(fd, "a", 1, MSG_NOSIGNAL) != 1) break;
                char c;
                timeval tv{2, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                const ssize_t n = recv(fd, &c, 1, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
                if (n > 0) break;
            }
            if (!stop) {
                droppedAfter[static_cast<size_t>(i)] = Seconds(Clock::now() - t0);
                ++dropped;
            }
            close(fd);
        });
    int answered = 0, asked = 0;
    double worst = 0;
    while (Seconds(Clock::now() - t0) < 14) {
        const auto a0 = Clock::now();
        const Reply r = Exchange(port, Get("/shooter/resources.ver.txt"));
        worst = std::max(worst, Seconds(Clock::now() - a0));
        ++asked;
        if (r.status.find(" 200 ") != std::string::npos) ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    stop = true;
    for (auto& t : slow) t.join();
    double firstDrop = 1e9;
    for (double d : droppedAfter)
        if (d >= 0) firstDrop = std::min(firstDrop, d);
    std::printf(
        "  %d clients sending one header byte every 2 s for 14 s: another client's %d requests got %d "
        "answers (slowest %.3f s); %d slow clients let go by nginx, the first after %.1f s\n",
        kSlow, asked, answered, worst, dropped.load(), dropped ? firstDrop : 0.0);

    // 200 MB of headers in one request, sent as fast as nginx takes them.
    const long rssBefore = NginxRssKb(server.prefix());
    const int fd = Connect(port);
    uint64_t sent = 0;
    std::string status = "closed without an answer";
    if (fd >= 0) {
        std::string start = "GET " + song + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        const std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
        std::string block;
        for (int i = 0; i < 64; ++i) block += line;
        while (sent < (uint64_t(200) << 20)) {
            const ssize_t n = send(fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<uint64_t>(n);
        }
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            const std::string head(buf, static_cast<size_t>(n));
            status = head.substr(0, head.find("\r\n"));
        }
        close(fd);
    }
    const long rssAfter = NginxRssKb(server.prefix());
    std::printf(
        "  200 MB of headers in one request: nginx took %.2f MB of them, answered \"%s\"; its memory "
        "(master and workers) %ld KB before, %ld KB after\n",
        static_cast<double>(sent) / (1 << 20), status.c_str(), rssBefore, rssAfter);
}

// ---- requests a second on kept-alive connections -----------------------------------------------

// wrk's "Requests/sec:" for `url` over `connections` connections in 4 threads for 5 s, with
// `extra` wrk flags; -1 when wrk is missing or said nothing of the kind.
double WrkRate(const std::string& url, int connections, const std::string& extra) {
    const std::string command =
        "wrk -t4 -c" + std::to_string(connections) + " -d5s " + extra + " " + url + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    double rate = -1;
    char line[512];
    while (fgets(line, sizeof line, out))
        if (std::sscanf(line, "Requests/sec: %lf", &rate) == 1) break;
    while (fgets(line, sizeof line, out)) {
    }
    pclose(out);
    return rate;
}

// nginx on the repo's configuration with 4 workers (this machine is shared; a server of its own
// runs "auto"), its access log written as on a server. The home-made server it replaced answered
// 511-525 requests a second on kept-alive connections, as measured in the issue that retired it.
void PrintKeepAlive() {
    if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
        std::printf("keep-alive throughput skipped: wrk is not installed (Debian package wrk)\n");
        return;
    }
    testing_support::ContentServer server(Tree::Get().root(), {0, 0}, 4);
    if (server.url().empty()) return;
    std::printf("nginx on deploy/nginx (4 workers), wrk with 4 threads for 5 s:\n");
    std::vector<std::pair<std::string, std::string>> files = {
        {"the resources manifest", "/shooter/resources.ver.txt"}};
    if (Tree::Get().songBytes) files.push_back({"a song", "/shooter/resources/song.mp3"});
    for (const auto& [what, path] : files) {
        const double kept = WrkRate(server.url() + path, 64, "");
        const double fresh = WrkRate(server.url() + path, 64, "-H 'Connection: close'");
        std::printf(
            "  %s: %.0f requests/s on 64 kept-alive connections, %.0f with a new connection each; ratio "
            "%.1f (the home-made server: 511-525 kept-alive)\n",
            what.c_str(), kept, fresh, fresh > 0 ? kept / fresh : 0.0);
    }
}

// ---- the game's memory with a 10 GB manifest --------------------------------------------------

// In a process of its own (this executable again): the content core booted on the tree's packaged
// manifests, one download asked of `base`, answered or refused. Exit 0 once answered.
int MemoryChild(const std::string& base, const fs::path& packaged, const fs::path& data,
                const std::string& name) {
    engine::Log::SetConsole(false);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"1.0.0","packageId":"bench","contentServerUrl":")" + base + R"("})", "bench"));
    FileUtility::SetStreamingAssetsRoot(packaged);
    FileUtility::SetPersistentRoot(data);
    auto& engine = engine::Engine::Instance();
    auto& core = GunResmgrNative::Instance();
    bool init = false, answered = false;
    core.BeginInit(
        base + "/shooter/{0}", [&](const auto&) { init = true; }, {GunConsts::RES_GROUP_RES}, 5);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    bool asked = false;
    while (!answered && Clock::now() < deadline) {
        if (init && !asked) {
            asked = true;
            core.Download(
                GunConsts::RES_GROUP_RES, name, [&](GunResInfo*, const auto&) { answered = true; }, nullptr);
        }
        engine.Step(1.f / 60.f);
        core.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    FileUtility::FlushBackgroundWrites();
    return answered ? 0 : 1;
}

// Peak resident memory of one MemoryChild run, in KB (-1 when it did not answer).
long PeakKb(const std::string& base, const std::string& name) {
    Tree& tree = Tree::Get();
    const fs::path data = tree.dir / ("memory-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(data);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args{
        self, "--memory-child", base, (tree.dir / "packaged").string(), data.string(), name};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    fs::remove_all(data);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void PrintManifestMemory() {
    auto& server = Nginx();
    if (server.url().empty() || Tree::Get().songBytes == 0) return;
    testing_support::HttpServer liar;
    liar.ServeDirectory(Tree::Get().root());
    liar.SetFault("/shooter/resources.ver.txt", testing_support::HttpServer::Fault::HugeBody,
                  size_t(10) << 30);
    const long normal = PeakKb(server.url(), "song.mp3");
    const long huge = PeakKb(liar.BaseUrl(), "song.mp3");
    std::printf(
        "peak memory of the content core: a song downloaded from nginx %ld KB; a server claiming a 10 GB "
        "manifest %ld KB; difference %+.1f MB (goal: within 10 MB)\n",
        normal, huge, static_cast<double>(huge - normal) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--memory-child")
        return MemoryChild(argv[2], argv[3], argv[4], argv[5]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Print("a song", static_cast<double>(Tree::Get().songBytes) / (1 << 20), g_song);
    Print("a 256 MB file", 256, g_big);
    PrintAbuse();
    PrintKeepAlive();
    PrintManifestMemory();
    benchmark::Shutdown();
    return 0;
}
