// Heap allocations and logic time per frame in a steady play of every shipped song, on the real
// path of the shooter executable: the same start-up, song list, song loading (downloads from the
// content server of this build), play scene, HUD, pools and autoplay bot, run by the app's own
// RunApp in a fresh process per song. Every malloc, calloc, realloc and aligned allocation made
// on the main thread inside Engine::Step is counted, whoever makes it (our code, the standard
// library, SQLite, mpg123); a frame is counted when it begins and ends with the play running, so
// the frame of the first block and of every colour change are in.
//
// Each song is played three ways: the bot dragging the aim through the pointer path and hitting
// everything ("bot"), the same bot missing 3 % of the blocks on purpose ("bot97": misses, lost
// hearts, sometimes a death, which ends what is counted), and the aim set straight onto the next
// block before each frame ("direct": no pointer events, the play's own cost).
// Figures are printed, goal 0 allocations a frame; nothing is asserted. Allocations made with ad
// code on the stack (the ad network's answers relayed to the main thread, the start-up routine
// that caches its ads, and the analytics they report) are also counted apart: the ad network
// answers on its own wall-clock latency, which a headless run, whose game time runs far ahead of
// the wall, reaches during the play, where a player at 60 frames a second is still on the loading
// bar.
//
//   bench_play                 every song, both ways
//   bench_play 12 3            songs 12 and 3 only
//   PLAY_BENCH_TRACE=1 ...     also prints the call stacks of the allocations that were counted
#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "bench/Percentile.h"
#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/data/GunGameData.h"
#include "game/play/DragPlayerPanel.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/playflow/GunAutoplaySource.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

// ---- counting allocator ---------------------------------------------------------------------
// Replaces the C allocator of the whole process (glibc lets an executable do that) and forwards
// to glibc's own, so nothing else changes; operator new comes through malloc.

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

using bench::Percentile;

namespace {

thread_local bool t_mainThread = false;
thread_local bool t_inTrace = false;
bool g_counting = false;  // inside a frame; read on the main thread only
long g_frameAllocs = 0;
bool g_trace = false;

// Call stacks of the allocations of the frame being run, merged into the table below (when traced)
// once the frame turns out to be one of a steady play.
constexpr int kDepth = 20;
struct Stack {
    void* pc[kDepth];
    int depth = 0;
    long count = 0;
};
constexpr int kFrameStacks = 4096, kStacks = 512;
Stack g_frameStack[kFrameStacks];
int g_frameStackCount = 0;
Stack g_stacks[kStacks];
int g_stackCount = 0;

void Note() {
    if (!t_mainThread || !g_counting) return;
    ++g_frameAllocs;
    if (!t_inTrace && g_frameStackCount < kFrameStacks) {
        t_inTrace = true;
        Stack& s = g_frameStack[g_frameStackCount++];
        s.depth = backtrace(s.pc, kDepth);
        t_inTrace = false;
    }
}

// Where the ad code lies in memory: every function, local ones included (the bodies of routines
// have no exported name), whose name carries one of the ad classes' names, read from the symbol
// tables of the loaded files once, before the first frame.
struct Range {
    uintptr_t lo, hi;
};
std::vector<Range> g_adCode;

void AddAdCodeOf(const char* file, uintptr_t base) {
    const int fd = open(file, O_RDONLY);
    if (fd < 0) return;
    struct stat st {};
    void* map = fstat(fd, &st) == 0
                    ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) return;
    const auto* bytes = static_cast<const char*>(map);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB) continue;
        const char* names = bytes + sections[sections[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes + sections[i].sh_offset);
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            if (ELF64_ST_TYPE(syms[k].st_info) != STT_FUNC || syms[k].st_value == 0) continue;
            const char* name = names + syms[k].st_name;
            for (const char* mark : {"AdsEventExecutor", "AdsManager", "AdMax", "HouseAdNetwork"}) {
                if (!std::strstr(name, mark)) continue;
                g_adCode.push_back({base + syms[k].st_value, base + syms[k].st_value + syms[k].st_size});
                break;
            }
        }
    }
    munmap(map, static_cast<size_t>(st.st_size));
}

void FindAdCode() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            AddAdCodeOf(info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : "/proc/self/exe",
                        info->dlpi_addr);
            return 0;
        },
        nullptr);
}

// Whether a call stack passes through the ad code.
bool InAdCode(const Stack& s) {
    for (int i = 0; i < s.depth; ++i) {
        const uintptr_t pc = reinterpret_cast<uintptr_t>(s.pc[i]) - 1;  // a return address is past its call
        for (const Range& r : g_adCode)
            if (pc >= r.lo && pc < r.hi) return true;
    }
    return false;
}

// Allocations of the frame just run made inside the ad code; those past the stack buffer count as
// the play's own.
long FrameAdAllocations() {
    long n = 0;
    for (int i = 0; i < g_frameStackCount; ++i) n += InAdCode(g_frameStack[i]);
    return n;
}

void MergeFrameStacks() {
    if (!g_trace) return;
    for (int i = 0; i < g_frameStackCount; ++i) {
        const Stack& s = g_frameStack[i];
        int k = 0;
        for (; k < g_stackCount; ++k)
            if (g_stacks[k].depth == s.depth &&
                std::memcmp(g_stacks[k].pc, s.pc, sizeof(void*) * s.depth) == 0)
                break;
        if (k == g_stackCount) {
            if (g_stackCount == kStacks) continue;
            g_stacks[g_stackCount++] = s;
            g_stacks[k].count = 0;
        }
        ++g_stacks[k].count;
    }
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    Note();
    return __libc_malloc(n);
}
void free(void* p) {
    __libc_free(p);
}
void* calloc(size_t n, size_t size) {
    Note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Note();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    Note();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    Note();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    Note();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    Note();
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n);
}
}

namespace {

// ---- one play, inside the child process -----------------------------------------------------

using SteadyClock = std::chrono::steady_clock;

struct PlayFigures {
    int song = 0;
    std::vector<long> allocs;
    std::vector<double> ms;
    long adAllocs = 0;
};
std::vector<PlayFigures> g_plays;
bool g_direct = false;
bool g_wasPlaying = false;
SteadyClock::time_point g_frameStart;
GunAutoplaySource g_source;
std::vector<engine::autoplay::AutoplayTarget> g_targets;

bool Playing() {
    GunGameScene* scene = GunGameScene::instance.get();
    return scene && scene->gameState == GunGameScene::eGameState::Gaming;
}

// Without the bot the bench plays: it taps start as a player would and puts the aim on the next
// block before every frame, outside the count.
void SteerDirectly() {
    GunGameScene* scene = GunGameScene::instance.get();
    GunGameUILayer* hud = GunGameUILayer::s_instance.get();
    if (!scene || !hud) return;
    engine::Vec2 tap;
    if (!hud->_isShowSkin && g_source.PendingTap(tap) && !engine::EventSystem::current().IsPointerDown(9)) {
        engine::EventSystem::current().PointerDown(9, tap);
        engine::EventSystem::current().PointerUp(9, tap);
        return;
    }
    if (scene->gameState != GunGameScene::eGameState::Gaming) return;
    g_source.Targets(g_targets);
    if (g_targets.empty()) return;
    engine::RectTransform* mark = hud->_dragPlayerPanel->target->rectTransform();
    mark->SetAnchoredPosition({g_targets.front().x, mark->anchoredPosition().y});
}

void OnStep(bool begin) {
    if (begin) {
        if (g_direct) SteerDirectly();
        g_wasPlaying = Playing();
        g_frameAllocs = 0;
        g_frameStackCount = 0;
        g_frameStart = SteadyClock::now();
        g_counting = true;
        return;
    }
    g_counting = false;
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - g_frameStart).count();
    if (!g_wasPlaying || !Playing()) return;
    const int song = GunGameScene::instance->songId;
    if (g_plays.empty() || g_plays.back().song != song) {
        g_plays.push_back({song, {}, {}, 0});
        g_plays.back().allocs.reserve(1 << 16);
        g_plays.back().ms.reserve(1 << 16);
    }
    g_plays.back().allocs.push_back(g_frameAllocs);
    g_plays.back().ms.push_back(ms);
    if (g_frameAllocs > 0) g_plays.back().adAllocs += FrameAdAllocations();
    MergeFrameStacks();
}

// One line per play on stdout, read by the parent:
//   play <song> <frames> <total allocations> <max> <frames with any> <in ad code> <median ms> <p99 ms>
//        <max ms>
void PrintPlays() {
    for (const PlayFigures& p : g_plays) {
        long total = 0, worst = 0, with = 0;
        for (long a : p.allocs) total += a, worst = std::max(worst, a), with += a > 0;
        std::printf("play %d %zu %ld %ld %ld %ld %.4f %.4f %.4f\n", p.song, p.allocs.size(), total, worst,
                    with, p.adAllocs, Percentile(p.ms, 0.5), Percentile(p.ms, 0.99), Percentile(p.ms, 1.0));
    }
    if (!g_trace) return;
    std::sort(g_stacks, g_stacks + g_stackCount,
              [](const Stack& a, const Stack& b) { return a.count > b.count; });
    for (int i = 0; i < g_stackCount; ++i) {
        std::fprintf(stderr, "---- %ld allocations from:\n", g_stacks[i].count);
        backtrace_symbols_fd(g_stacks[i].pc + 2, g_stacks[i].depth - 2, 2);  // past Note and malloc
    }
}

int RunChild(int argc, char** argv, bool direct) {
    t_mainThread = true;
    g_trace = std::getenv("PLAY_BENCH_TRACE") != nullptr;
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not inside a counted frame
    FindAdCode();
    g_direct = direct;
    g_plays.reserve(8);
    g_targets.reserve(256);
    AppOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "bench_play: %s\n", error.c_str());
        return 2;
    }
    engine::Engine::Instance().SetStepObserver(&OnStep);
    const int code = RunApp(options, argv[0]);
    engine::Engine::Instance().SetStepObserver(nullptr);
    PrintPlays();
    std::fflush(stdout);
    return code;
}

// ---- the parent: content server, one child per song and way --------------------------------

struct Outcome {
    bool ok = false;
    std::string lines;
};

Outcome RunPlay(const char* self, const std::vector<std::string>& args) {
    const std::string out =
        (fs::temp_directory_path() / ("bench_play." + std::to_string(getpid()) + ".out")).string();
    std::string cmd = std::string("'") + self + "' --child";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " > '" + out + "'";
    Outcome o;
    o.ok = std::system(cmd.c_str()) == 0;
    std::ifstream in(out);
    o.lines.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(out);
    return o;
}

struct Row {
    int song = 0;
    long frames = 0, total = 0, worst = 0, with = 0, ads = 0;
    double median = 0, p99 = 0, maxMs = 0;
};

std::vector<Row> Parse(const std::string& lines) {
    std::vector<Row> rows;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(at, end - at);
        at = end + 1;
        Row r;
        if (std::sscanf(line.c_str(), "play %d %ld %ld %ld %ld %ld %lf %lf %lf", &r.song, &r.frames, &r.total,
                        &r.worst, &r.with, &r.ads, &r.median, &r.p99, &r.maxMs) == 9)
            rows.push_back(r);
    }
    return rows;
}

void Print(const char* way, const Row& r) {
    std::printf("%5d  %-7s %6ld  %8.3f %6ld %6ld %7ld %7ld   %7.4f %7.4f %7.3f\n", r.song, way, r.frames,
                r.frames ? static_cast<double>(r.total) / static_cast<double>(r.frames) : 0.0, r.worst,
                r.with, r.ads, r.total - r.ads, r.median, r.p99, r.maxMs);
}

std::vector<int> ShippedSongs() {
    std::vector<int> ids;
    for (const auto& e : fs::directory_iterator(testing_support::AssetsDir() / "content/songs"))
        if (e.path().extension() == ".score") ids.push_back(std::atoi(e.path().stem().c_str()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

int RunParent(const char* self, const std::vector<int>& only) {
    const fs::path build = testing_support::BuildDir();
    if (!fs::exists(build / "packaged/settings.json") || !fs::exists(build / "server")) {
        std::fprintf(stderr, "bench_play: content not packed (run ./dev bench)\n");
        return 1;
    }
    testing_support::TempDir work;
    testing_support::ContentServer server(build / "server");
    if (server.url().empty()) {
        std::fprintf(stderr, "bench_play: the content server (nginx through shooter-serve) did not start\n");
        return 1;
    }
    const std::vector<std::string> common{"--headless", "--log-level", "error", "--content-server",
                                          server.url()};
    // A fresh profile plays the tutorial song first: that run measures it, and its data directory
    // (tutorial done) is where every other song starts from.
    const fs::path seeded = work.path() / "seeded";
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--autoplay", "--data-dir", seeded.string()});
    std::printf("heap allocations per frame of steady play (main thread, inside the frame; goal 0)\n");
    std::printf(
        " song  aim     frames  allocs/frame   max  frames      in    rest   logic ms: median     p99     "
        "max\n");
    std::printf("                         (mean)             with any  ad code\n");
    const Outcome tutorial = RunPlay(self, first);
    if (!tutorial.ok) {
        std::fprintf(stderr, "bench_play: the first run (tutorial) failed\n");
        return 1;
    }
    // Diamonds for every unlock a player would buy on the way.
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(seeded / "settings.sqlite"));
    GunGameData::ChangeMyDiamond(100000, "bench");
    engine::SettingsStore::SetCurrent(nullptr);
    Row all;
    double worstMean = 0;
    auto take = [&](const char* way, const Row& r) {
        Print(way, r);
        all.frames += r.frames, all.total += r.total, all.with += r.with, all.ads += r.ads;
        all.worst = std::max(all.worst, r.worst);
        worstMean = std::max(worstMean, r.frames ? double(r.total) / double(r.frames) : 0);
    };
    for (const Row& r : Parse(tutorial.lines))
        if (only.empty() || std::count(only.begin(), only.end(), r.song)) take("bot", r);
    int failures = 0;
    for (int song : only.empty() ? ShippedSongs() : only) {
        if (song == 1008) continue;  // the tutorial: played by the first run
        for (const char* way : {"bot", "bot97", "direct"}) {
            const fs::path data = work.path() / ("song" + std::to_string(song) + way);
            fs::copy(seeded, data, fs::copy_options::recursive);
            fs::remove(data / ".lock");
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--song", std::to_string(song), "--data-dir", data.string()});
            if (std::strcmp(way, "bot") == 0)
                args.push_back("--autoplay");
            else if (std::strcmp(way, "bot97") == 0)
                args.insert(args.end(), {"--autoplay", "0.97"});
            else
                args.insert(args.begin(), "--direct");
            const Outcome o = RunPlay(self, args);
            bool seen = false;
            for (const Row& r : Parse(o.lines))
                if (r.song == song) take(way, r), seen = true;
            if (!o.ok || !seen) {
                std::printf("%5d  %-7s run failed\n", song, way);
                ++failures;
            }
            fs::remove_all(data);
        }
    }
    std::printf(
        "all plays: %ld frames, %ld allocations (%.4f a frame), worst song mean %.4f, worst frame %ld;\n"
        "  %ld of them in ad code, %ld elsewhere (%.4f a frame)\n",
        all.frames, all.total, all.frames ? double(all.total) / double(all.frames) : 0.0, worstMean,
        all.worst, all.ads, all.total - all.ads,
        all.frames ? double(all.total - all.ads) / double(all.frames) : 0.0);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        bool direct = argc > 2 && std::strcmp(argv[2], "--direct") == 0;
        const int skip = direct ? 2 : 1;
        argv[skip] = argv[0];
        return RunChild(argc - skip, argv + skip, direct);
    }
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) only.push_back(std::atoi(argv[i]));
    return RunParent(argv[0], only);
}
