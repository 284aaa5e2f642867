// The desktop renderer's cost on the real play: the app's own run (start-up, song list, song 12
// downloaded from this build's content server, played by the autoplay bot) drawn every frame of
// the play by SDL's software renderer into a 540 x 960 surface, as a window without a GPU would.
// Every frame is drawn from the moment the play scene is there, as a window would; the frames of
// the running play are measured (wall time, thread CPU time and, where the kernel lets us count
// them, instructions, which the machine's other load does not move). The median, 99th percentile
// and worst are printed beside the 8 ms budget, and beside the floor of any frame on the same
// renderer in the same run: clearing the surface and copying one full-screen picture onto it.
//
//   bench_sdl [SONG] [FRAMES]     default song 12, 900 frames of play (15 s) after its first 2 s
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/App.h"
#include "app/Options.h"
#include "bench/Percentile.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/sdl/Frontend.h"
#include "engine/store/SettingsStore.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

using bench::Percentile;

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Instructions this thread runs in user space; -1 when the kernel does not let us count them.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    double Read() const {
        long long n = 0;
        return fd_ >= 0 && read(fd_, &n, sizeof n) == sizeof n ? static_cast<double>(n) : -1;
    }

private:
    int fd_ = -1;
};

struct Samples {
    std::vector<double> wall, cpu, instructions;
};

// Times `draw` three ways at once.
template <class F>
void Measure(Samples& s, const InstructionCounter& counter, F draw) {
    const double i0 = counter.Read(), c0 = ThreadCpuMs();
    const auto t0 = SteadyClock::now();
    draw();
    s.wall.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    s.cpu.push_back(ThreadCpuMs() - c0);
    if (i0 >= 0) s.instructions.push_back(counter.Read() - i0);
}

// ---- the real play ----------------------------------------------------------------------------

struct PlayRun {
    engine::sdl::Frontend* frontend = nullptr;
    const InstructionCounter* counter = nullptr;
    AppOptions* options = nullptr;
    int frames = 900;
    float skipSeconds = 2;
    Samples samples;
    engine::sdl::RenderStats last;
};
PlayRun g_run;

// Drawn from the Render stage, after the frame's logic, from the moment the play scene exists;
// once enough frames of the running play are in, the run is told to stop at the current game time.
void DrawPlayFrame() {
    GunGameScene* scene = GunGameScene::instance.get();
    if (!scene || static_cast<int>(g_run.samples.wall.size()) >= g_run.frames) return;
    if (scene->gameState != GunGameScene::eGameState::Gaming || scene->musicPlayTime < g_run.skipSeconds) {
        g_run.frontend->DrawNow();
        return;
    }
    Measure(g_run.samples, *g_run.counter, [] { g_run.frontend->DrawNow(); });
    g_run.last = g_run.frontend->stats();
    if (static_cast<int>(g_run.samples.wall.size()) >= g_run.frames)
        g_run.options->seconds = engine::Time::time();
}

// A profile past the tutorial, made by the shooter itself, with diamonds for every unlock.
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

// ---- the floor --------------------------------------------------------------------------------

Samples Floor(int frames, const InstructionCounter& counter) {
    Samples s;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_FillRect(picture, nullptr, 0x336699ff);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, picture);
    for (int i = 0; i < frames; ++i) {
        Measure(s, counter, [&] {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_RenderCopy(r, tex, nullptr, nullptr);
            SDL_RenderFlush(r);
        });
    }
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(picture);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int song = argc > 1 ? std::atoi(argv[1]) : 12;
    g_run.frames = argc > 2 ? std::atoi(argv[2]) : 900;
    const fs::path build = testing_support::BuildDir();
    if (!fs::exists(build / "packaged/settings.json") || !fs::exists(build / "server")) {
        std::fprintf(stderr, "bench_sdl: content not packed (run ./dev bench)\n");
        return 1;
    }
    testing_support::TempDir work;
    testing_support::ContentServer server(build / "server");
    if (server.url().empty() || !SeedProfile(work.path(), server.url())) {
        std::fprintf(stderr, "bench_sdl: no content server, or the first run (tutorial) failed\n");
        return 1;
    }

    std::string error;
    auto frontend = engine::sdl::Frontend::OpenOffscreen(540, 960, &error);
    if (!frontend) {
        std::fprintf(stderr, "bench_sdl: %s\n", error.c_str());
        return 1;
    }
    frontend->SetDrawEveryFrame(false);
    const InstructionCounter counter;
    g_run.frontend = frontend.get();
    g_run.counter = &counter;
    const int hook =
        engine::Engine::Instance().AddHook(engine::FrameStage::Render, "bench draw", DrawPlayFrame);

    std::vector<std::string> args{
        argv[0],     "--headless",         "--autoplay", "--log-level",        "error",
        "--song",    std::to_string(song), "--data-dir", work.path().string(), "--content-server",
        server.url()};
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    AppOptions options;
    if (!ParseOptions(static_cast<int>(cargs.size()), cargs.data(), options, error)) {
        std::fprintf(stderr, "bench_sdl: %s\n", error.c_str());
        return 1;
    }
    g_run.options = &options;
    const int code = RunApp(options, argv[0]);
    engine::Engine::Instance().RemoveHook(hook);
    if (static_cast<int>(g_run.samples.wall.size()) < g_run.frames) {
        std::fprintf(stderr, "bench_sdl: the play gave %zu of %d frames (exit %d)\n",
                     g_run.samples.wall.size(), g_run.frames, code);
        return 1;
    }
    const Samples floor = Floor(300, counter);

    const Samples& s = g_run.samples;
    std::printf("real play frame, song %d, software renderer, 540x960, %zu frames after %.0f s of play:\n",
                song, s.wall.size(), g_run.skipSeconds);
    std::printf("  wall ms:       median %6.2f  p99 %6.2f  max %6.2f\n", Percentile(s.wall, .5),
                Percentile(s.wall, .99), Percentile(s.wall, 1));
    std::printf("  thread CPU ms: median %6.2f  p99 %6.2f  max %6.2f\n", Percentile(s.cpu, .5),
                Percentile(s.cpu, .99), Percentile(s.cpu, 1));
    if (!s.instructions.empty())
        std::printf("  instructions:  median %6.2fM p99 %6.2fM max %6.2fM\n",
                    Percentile(s.instructions, .5) / 1e6, Percentile(s.instructions, .99) / 1e6,
                    Percentile(s.instructions, 1) / 1e6);
    std::printf(
        "  last frame: %d draw calls, %d world objects, %d canvas graphics; glyph cache hit rate %.4f\n",
        g_run.last.drawCalls, g_run.last.worldObjects, g_run.last.graphics,
        g_run.last.glyphLookups ? double(g_run.last.glyphHits) / double(g_run.last.glyphLookups) : 0.0);
    std::printf(
        "floor (clear + one full-screen copy), same renderer and size: median %.2f ms wall, %.2f ms CPU",
        Percentile(floor.wall, .5), Percentile(floor.cpu, .5));
    if (!floor.instructions.empty())
        std::printf(", %.2fM instructions", Percentile(floor.instructions, .5) / 1e6);
    std::printf("\np99 / 8 ms budget: %.2f wall, %.2f CPU (goal <= 1.00); median / floor: %.1f wall",
                Percentile(s.wall, .99) / 8.0, Percentile(s.cpu, .99) / 8.0,
                Percentile(s.wall, .5) / std::max(1e-6, Percentile(floor.wall, .5)));
    if (!s.instructions.empty() && !floor.instructions.empty())
        std::printf(", %.1f instructions",
                    Percentile(s.instructions, .5) / std::max(1.0, Percentile(floor.instructions, .5)));
    std::printf("\n");
    frontend.reset();
    return 0;
}
