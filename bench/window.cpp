// Frames of the shipped game in a real window, the whole process as a player's machine runs it:
// the app's own start-up and run (RunApp) in an SDL window on the display ($DISPLAY, an Xvfb
// under a window manager here), drawn by SDL's software renderer unless SDL_RENDER_DRIVER says
// otherwise. Every heap allocation of the process is counted (malloc, calloc, realloc and
// operator new are this program's own, over glibc's), per frame of the main thread and of all
// threads; each frame's CPU time is read on the main thread and for the whole process. A frame is
// one turn of the window's loop, from one Engine::Step to the next.
//
//   bench_window main          600 frames of the main screen, from 2 s after it is up
//   bench_window play [SONG]   900 frames of song SONG (default 2) played by the bot, after 2 s
//
// Printed: median, p99 and worst of each figure beside the floor of the same renderer (clearing
// the window and copying one full-screen picture onto it), and their ratio. The floor's own
// allocations are the display's (libX11 answering the sync of each present): a frame of the game
// can do no better.
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/App.h"
#include "app/Options.h"
#include "bench/Percentile.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunMainLayer.h"
#include "game/play/GunGameScene.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> g_allocs{0};
thread_local long long t_allocs = 0;
inline void Count() {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    ++t_allocs;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    Count();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
int posix_memalign(void** out, size_t align, size_t n) {
    Count();
    *out = __libc_memalign(align, n);
    return *out ? 0 : ENOMEM;
}
void* aligned_alloc(size_t align, size_t n) {
    Count();
    return __libc_memalign(align, n);
}
void* memalign(size_t align, size_t n) {
    Count();
    return __libc_memalign(align, n);
}
}

void* operator new(size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<size_t>(a), n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    free(p);
}

namespace fs = std::filesystem;
using bench::Percentile;

namespace {

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Samples {
    std::vector<double> mainAllocs, allAllocs, mainCpu, processCpu;
};

struct Run {
    bool play = false;
    int frames = 600;
    float settleSeconds = 2;
    AppOptions* options = nullptr;
    Samples samples;
    // The previous frame's start, once a frame of the measured kind began.
    bool open = false;
    long long mainAllocs = 0, allAllocs = 0;
    double mainCpu = 0, processCpu = 0;
    double mainUpAt = -1;
};
Run g_run;

bool Measured() {
    if (g_run.play) {
        GunGameScene* scene = GunGameScene::instance.get();
        return scene && scene->gameState == GunGameScene::eGameState::Gaming &&
               scene->musicPlayTime >= g_run.settleSeconds;
    }
    if (!GunMainLayer::s_instance) return false;
    if (g_run.mainUpAt < 0) g_run.mainUpAt = engine::Time::unscaledTime();
    return engine::Time::unscaledTime() - g_run.mainUpAt >= g_run.settleSeconds;
}

// At the start of every frame: closes the last one's figures and opens this one's.
void FrameStart() {
    const long long mainNow = t_allocs, allNow = g_allocs.load(std::memory_order_relaxed);
    const double mainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID), processCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    Samples& s = g_run.samples;
    if (g_run.open && static_cast<int>(s.mainAllocs.size()) < g_run.frames) {
        s.mainAllocs.push_back(static_cast<double>(mainNow - g_run.mainAllocs));
        s.allAllocs.push_back(static_cast<double>(allNow - g_run.allAllocs));
        s.mainCpu.push_back(mainCpu - g_run.mainCpu);
        s.processCpu.push_back(processCpu - g_run.processCpu);
        if (static_cast<int>(s.mainAllocs.size()) >= g_run.frames) engine::Engine::Instance().RequestQuit();
    }
    g_run.open = Measured();
    g_run.mainAllocs = t_allocs;  // after the push_backs above
    g_run.allAllocs = g_allocs.load(std::memory_order_relaxed);
    g_run.mainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    g_run.processCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

bool SeedProfile(const fs::path& data, const std::string& server) {
    const std::string bin = (testing_support::BuildDir() / "bin/shooter").string();
    if (testing_support::RunProgram({bin, "--headless", "--autoplay", "--log-level", "off", "--data-dir",
                                     data.string(), "--content-server", server},
                                    {.out = "/dev/null"}) != 0)
        return false;
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(data / "settings.sqlite"));
    GunGameData::ChangeMyDiamond(100000, "bench");
    engine::SettingsStore::SetCurrent(nullptr);
    return true;
}

// Clearing a window-sized target and copying one full-screen picture onto it, on the renderer
// SDL picks for the same driver: what any frame costs at least.
struct FloorFigures {
    std::vector<double> cpu, allocs;
};
FloorFigures Floor(int frames) {
    FloorFigures f;
    std::vector<double>& cpu = f.cpu;
    SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
    if (!r) return f;
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 540, 960);
    std::vector<Uint32> pixels(540 * 960, 0xff336699u);
    SDL_UpdateTexture(tex, nullptr, pixels.data(), 540 * 4);
    for (int i = 0; i < frames; ++i) {
        const double c0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const long long a0 = t_allocs;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderPresent(r);
        cpu.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - c0);
        f.allocs.push_back(static_cast<double>(t_allocs - a0));
    }
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    return f;
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
    std::printf("  %-22s median %8.2f  p99 %8.2f  max %8.2f %s\n", what, Percentile(v, .5),
                Percentile(v, .99), Percentile(v, 1), unit);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "main";
    g_run.play = mode == "play";
    const int song = argc > 2 ? std::atoi(argv[2]) : 2;
    g_run.frames = g_run.play ? 900 : 600;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_window: no display (run it under Xvfb with a window manager)\n");
        return 1;
    }
    setenv("SDL_RENDER_DRIVER",
           std::getenv("SDL_RENDER_DRIVER") ? std::getenv("SDL_RENDER_DRIVER") : "software", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path build = testing_support::BuildDir();
    if (!fs::exists(build / "packaged/settings.json") || !fs::exists(build / "server")) {
        std::fprintf(stderr, "bench_window: content not packed (run ./dev bench)\n");
        return 1;
    }
    testing_support::TempDir work;
    testing_support::ContentServer server(build / "server");
    if (server.url().empty() || !SeedProfile(work.path(), server.url())) {
        std::fprintf(stderr, "bench_window: no content server, or the first run (tutorial) failed\n");
        return 1;
    }
    std::vector<std::string> args{argv[0],
                                  "--log-level",
                                  "error",
                                  "--no-ads",
                                  "--data-dir",
                                  work.path().string(),
                                  "--content-server",
                                  server.url()};
    if (g_run.play) args.insert(args.end(), {"--autoplay", "--song", std::to_string(song)});
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    AppOptions options;
    std::string error;
    if (!ParseOptions(static_cast<int>(cargs.size()), cargs.data(), options, error)) {
        std::fprintf(stderr, "bench_window: %s\n", error.c_str());
        return 1;
    }
    options.seconds = 600;  // a limit: the frame hook ends the run once its frames are in
    g_run.options = &options;
    const int hook = engine::Engine::Instance().AddHook(engine::FrameStage::Input, "bench frame", FrameStart);
    const int code = RunApp(options, argv[0]);
    engine::Engine::Instance().RemoveHook(hook);
    const Samples& s = g_run.samples;
    if (static_cast<int>(s.mainAllocs.size()) < g_run.frames) {
        std::fprintf(stderr, "bench_window: %zu of %d frames (exit %d)\n", s.mainAllocs.size(), g_run.frames,
                     code);
        return 1;
    }
    SDL_Init(SDL_INIT_VIDEO);
    // The same window surface the game's software renderer gets (see engine/sdl/Frontend).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const FloorFigures floorFigures = Floor(300);
    const std::vector<double>& floor = floorFigures.cpu;
    SDL_Quit();

    std::printf("%s in a window (%s renderer), %zu frames after %.0f s:\n",
                g_run.play ? ("song " + std::to_string(song) + " played by the bot").c_str() : "main screen",
                std::getenv("SDL_RENDER_DRIVER"), s.mainAllocs.size(), g_run.settleSeconds);
    Print("allocations, main", s.mainAllocs, "");
    Print("allocations, process", s.allAllocs, "");
    Print("CPU, main thread", s.mainCpu, "ms");
    Print("CPU, process", s.processCpu, "ms");
    std::printf(
        "floor (clear + one full-screen copy + present): median %.2f ms CPU, %.0f allocations (the "
        "display's)\n",
        Percentile(floor, .5), Percentile(floorFigures.allocs, .5));
    std::printf(
        "goals: 0 allocations; main thread median %.2f / 4 ms = %.2f, p99 %.2f / 8 ms = %.2f; median / floor "
        "%.1f\n",
        Percentile(s.mainCpu, .5), Percentile(s.mainCpu, .5) / 4, Percentile(s.mainCpu, .99),
        Percentile(s.mainCpu, .99) / 8, Percentile(s.mainCpu, .5) / std::max(1e-6, Percentile(floor, .5)));
    return 0;
}
