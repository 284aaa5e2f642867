#include "app/App.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>
#include <tuple>

#include "app/AppFlow.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Lockstep.h"
#include "engine/core/Log.h"
#include "engine/core/ProgramFiles.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/DataDirLock.h"
#include "engine/store/SettingsStore.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/boot/GunStartupWiring.h"
#include "game/play/GunGameScene.h"
#include "game/play/PlayReport.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/replay/GunReplayStore.h"
#include "game/resource/FileUtility.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunSongImporter.h"
#include "game/ui/GunBackKey.h"
#ifdef SHOOTER_HAVE_SDL
#include "engine/sdl/Frontend.h"
#include "engine/ui/Focus.h"
#endif

namespace fs = std::filesystem;

namespace {

// How long the game may take at exit to send the session's last events (wall time): long enough
// for a batch to a far endpoint, short enough that quitting never feels stuck.
constexpr double kLastUploadSeconds = 1.5;

// The null device first: its clock follows the frame loop, so a headless play keeps exact time.
// The window replaces it with the sound card when it opens one.
void InstallAudioDevice() {
    engine::AudioSystem::Instance().SetDevice(std::make_unique<engine::NullAudioDevice>());
}

// The bot lives on a persistent object of its own and steers every play that comes; the source
// reads whichever play is current, so one pair serves the tutorial and the songs after it.
void StartAutoplay(const AppOptions& o, GunAutoplaySource& source) {
    engine::GameObject* go = engine::GameObject::Create("Autoplay");
    engine::Engine::Instance().MarkPersistent(go);
    auto* bot = go->AddComponent<engine::autoplay::AutoplayBot>();
    if (o.autoplayAccuracy) bot->accuracy = *o.autoplayAccuracy;
    source.acceptRelive = o.relive;
    bot->SetSource(&source);
}

// Runs frames until the flow is over or a limit says stop; returns the exit code.
int RunFrames(const AppOptions& o) {
    const float step = 1.f / static_cast<float>(o.stepHz);
    AppFlow flow(o.song, o.replay);
    const bool driven = o.autoplay || o.song || !o.replay.empty();
    // Without a bot or a limit nobody will ever close a headless run: a short smoke run.
    const bool smoke = !driven && !o.frames && !o.seconds;
    for (int frame = 0;; ++frame) {
        if (o.frames && frame >= *o.frames) return 0;
        if (o.seconds && engine::Time::time() >= *o.seconds) return 0;
        if (smoke && frame >= 60) return 0;
        engine::Engine::Instance().Step(step);
        if (engine::Engine::Instance().quitRequested()) return 0;
        // A frozen game (a pause, the lead-in before a play goes on) is stepped in real time:
        // nothing moves, and what waits in wall time takes as long as it says, not thousands
        // of frames.
        if (engine::Time::timeScale() == 0) std::this_thread::sleep_for(std::chrono::duration<float>(step));
        if (driven) {
            flow.Poll(engine::Time::unscaledTime());
            if (flow.state() == AppFlow::State::Done) return 0;
            if (flow.state() == AppFlow::State::Failed) {
                std::cerr << "shooter: " << flow.failure() << "\n";
                return 1;
            }
        }
    }
}

#ifdef SHOOTER_HAVE_SDL
// The window's place, size and fullscreen switch in the profile, kept between runs (one commit
// for all five, so a kill never leaves half a placement).
std::optional<engine::sdl::WindowPlacement> KeptWindow() {
    auto& store = engine::SettingsStore::Current();
    const int width = store.GetInt("WindowWidth", 0), height = store.GetInt("WindowHeight", 0);
    if (width <= 0 || height <= 0) return std::nullopt;
    engine::sdl::WindowPlacement p;
    p.window = {store.GetInt("WindowX", 0), store.GetInt("WindowY", 0), width, height};
    p.fullscreen = store.GetInt("WindowFullscreen", 0) != 0;
    return p;
}

void KeepWindow(const engine::sdl::WindowPlacement& p) {
    engine::Log::Debug("window: kept at " + std::to_string(p.window.x) + "," + std::to_string(p.window.y) +
                       " " + std::to_string(p.window.width) + "x" + std::to_string(p.window.height) +
                       (p.fullscreen ? ", fullscreen" : ""));
    try {
        engine::SettingsStore::Transaction keep;
        auto& store = engine::SettingsStore::Current();
        store.SetInt("WindowX", p.window.x);
        store.SetInt("WindowY", p.window.y);
        store.SetInt("WindowWidth", p.window.width);
        store.SetInt("WindowHeight", p.window.height);
        store.SetInt("WindowFullscreen", p.fullscreen ? 1 : 0);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("window: its place is not kept: ") + e.what());
    }
}

// The pad's Start: a running or paused play is paused or resumed as by the back key; anywhere
// else it presses what Enter would.
void PadStart() {
    GunGameScene* scene = GunGameScene::instance.get();
    const bool playing = scene && (scene->gameState == GunGameScene::eGameState::Gaming ||
                                   scene->gameState == GunGameScene::eGameState::Pause);
    if (playing)
        GunBackKey::Back();
    else
        engine::Focus::current().Submit();
}
#endif

void StartAds() {
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Ads/AdsManager");
    engine::GameObject* ads = tmpl ? engine::Instantiate(tmpl) : nullptr;
    if (!ads) {
        engine::Log::Warning("no ad facade template; rewarded requests are granted at once");
        return;
    }
    engine::Engine::Instance().MarkPersistent(ads);
}

// A picture comes out the same for the same flags: the run is stepped, its clock starts at noon of
// the day (whatever the time of the run, the screens that count to midnight agree) and moves only
// with the frames.
void StepScreenshotRuns(const AppOptions& o) {
    if (o.screenshot.empty()) return;
    engine::Lockstep::Enable(true);
    engine::Clock::Set(engine::Clock::Now().Date().AddSeconds(12 * 3600));
}

bool InstallBuildSettings(const AppOptions& o, const fs::path& packaged) {
    const fs::path settingsFile = o.settingsFile.empty() ? packaged / "settings.json" : o.settingsFile;
    try {
        auto settings = engine::BuildSettings::Load(settingsFile);
        if (!o.contentServer.empty()) settings->contentServerUrl = o.contentServer;
        engine::BuildSettings::SetCurrent(std::move(settings));
    } catch (const std::exception& e) {
        std::cerr << "shooter: " << e.what() << "\n"
                  << "shooter: pack the content first (./dev run does) or pass --settings FILE\n";
        return false;
    }
    return true;
}

// The data directory, held for the run: its lock, and the store and event queue inside it.
// However the run ends, the store closes before the lock goes (members end in reverse order):
// values the disk refused get their last try, and no second game can open the files while they do.
struct DataDir {
    struct CloseStore {
        ~CloseStore() {
            GunStartupWiring::Uninstall();
            // The session's last events go now: a player who leaves may never launch again.
            AnalyticsServices::FlushAtExit(kLastUploadSeconds);
            AnalyticsServices::Reset();
            engine::SettingsStore::SetCurrent(nullptr);
        }
    };
    std::unique_ptr<engine::platform::DataDirLock> lock;
    std::optional<CloseStore> closeStore;

    bool Open(const AppOptions& o, const fs::path& dataDir) {
        try {
            fs::create_directories(dataDir);
            std::string why;
            lock = engine::platform::DataDirLock::Acquire(dataDir, &why);
            if (!lock) {
                std::cerr << "shooter: " << why << "\n";
                return false;
            }
            closeStore.emplace();
            engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dataDir / "settings.sqlite"));
            // Events are queued on disk before anything can report one, so none is lost at start-up.
            AnalyticsServices::InstallDesktop(dataDir, nullptr, o.eventsUrl);
        } catch (const std::exception& e) {
            std::cerr << "shooter: " << e.what() << "\n"
                      << "shooter: the data directory " << dataDir.string()
                      << " must be writable and have free space (--data-dir picks another)\n";
            return false;
        }
        return true;
    }
};

// What the game reads from and where it looks, once the profile is open.
void WireGame(const AppOptions& o, const engine::ProgramFiles& files, const fs::path& packaged,
              const fs::path& dataDir) {
    GunStartupWiring::Install();
    // The profile just passed its check: the copy to fall back on, taken while the game boots.
    engine::SettingsStore::Current().KeepGoodCopy();
    FileUtility::SetStreamingAssetsRoot(packaged);
    FileUtility::SetPersistentRoot(dataDir);
    // The player's own songs join the song list once it is built from the tables.
    GunMySongs::Open(dataDir);
    InstallAudioDevice();

    // Resource roots: flags first, then the installed or generated ones, then (in the build tree
    // only) the sources. An install holds both of the last in its one Resources/ directory.
    std::vector<fs::path> roots = o.resourceDirs;
    roots.push_back(files.root / "Resources");
    if (!files.sources.empty()) roots.push_back(files.sources / "assets" / "Resources");
    engine::Resources::SetRoots(roots);
    for (const auto& root : roots) engine::Log::Debug("resources: root " + root.string());

    // Every finished play prints its JSON result line, which is what a headless run is for.
    PlayReport::Enable(o.autoplay || o.headless || !o.replay.empty());
    // Every play is kept as a replay under the data directory.
    GunReplayStore::SetRoot(dataDir);
}

// The first scene and what drives it. The scene is loaded once the screen has its real size, so it
// lays out for it. A screenshot of a play or a result, or a window given a song or the bot, gets
// there by itself: the same flow a headless run follows, looked at after every frame. (The
// headless loop keeps its own.)
struct Session {
    explicit Session(const AppOptions& options) : o(options) {}

    const AppOptions& o;
    GunAutoplaySource autoplaySource;
    std::unique_ptr<AppFlow> flow;
    int flowHook = -1;
    bool framed = false;

    bool Boot() {
        if (framed && (o.autoplay || o.song || !o.replay.empty())) {
            flow = std::make_unique<AppFlow>(o.song, o.replay);
            flowHook = engine::Engine::Instance().AddHook(engine::FrameStage::AudioClock, "app flow", [this] {
                if (!flow->finished()) flow->Poll(engine::Time::unscaledTime());
            });
        }
        if (!engine::LoadScene("Scenes/Main")) return false;
        // Every run gets the ad facade over the house-ad network, headless too (the flow sits
        // through each ad as a player would); without it rewarded requests are granted at once.
        if (o.ads && o.screenshot.empty()) StartAds();
        if (o.autoplay) StartAutoplay(o, autoplaySource);
        return true;
    }
};

#ifdef SHOOTER_HAVE_SDL
// Draws the run off-screen and writes its frame; the exit code.
int RunScreenshot(const AppOptions& o, Session& session) {
    std::string error;
    const auto [width, height] = o.size.value_or(std::pair{540, 960});
    if (!engine::sdl::Screenshot(
            o.screenshot, o.seconds.value_or(1.0), &error, [&session] { return session.Boot(); }, width,
            height, 1.f / static_cast<float>(o.stepHz))) {
        std::cerr << "shooter: screenshot failed: " << error << "\n";
        return 1;
    }
    return 0;
}

// The window's run: its exit code, or nothing when no window could be opened.
std::optional<int> RunInWindow(const AppOptions& o, Session& session) {
    // Escape and the mouse's back button go back a screen; the game asks before quitting.
    engine::sdl::SetBackHandler([] { return GunBackKey::Back(); });
    engine::sdl::SetPauseHandler(PadStart);
    engine::sdl::WindowOptions window;
    window.frames = o.frames;
    window.seconds = o.seconds;
    if (o.size) std::tie(window.width, window.height) = *o.size;
    window.sizeGiven = o.size.has_value();
    if (o.fullscreen) window.fullscreen = true;
    window.kept = KeptWindow();
    window.keep = KeepWindow;
    // Asked for a song, the window closes once the play is over and the list is back.
    if (o.song || !o.replay.empty())
        window.done = [&session] { return session.flow && session.flow->finished(); };
    // No display (a server, a CI box): the game still runs, headless, rather than failing.
    const int code = engine::sdl::RunWindow(window, [&session] { return session.Boot(); });
    if (code < 0) {
        engine::Log::Warning("no window could be opened; running headless");
        return std::nullopt;
    }
    if (session.flow && session.flow->state() == AppFlow::State::Failed) {
        std::cerr << "shooter: " << session.flow->failure() << "\n";
        return 1;
    }
    return code;
}
#endif

// The run in a window or off-screen when the build has one, or else nothing: the exit code.
std::optional<int> RunFramed(const AppOptions& o, Session& session) {
#ifdef SHOOTER_HAVE_SDL
    // An MP3 dropped on the window becomes one of the player's own songs.
    engine::sdl::SetDropHandler([](const std::string& file) { GunSongImporter::Enqueue(file); });
    session.framed = true;
    std::optional<int> exitCode;
    if (!o.screenshot.empty())
        exitCode = RunScreenshot(o, session);
    else if (!o.headless)
        exitCode = RunInWindow(o, session);
    session.framed = false;
    return exitCode;
#else
    (void)session;
    if (!o.headless) engine::Log::Info("no window backend in this build; running headless");
    return std::nullopt;
#endif
}

void EndRun(const Session& session) {
    if (session.flowHook >= 0) engine::Engine::Instance().RemoveHook(session.flowHook);
    GunSongImporter::Reset();
    engine::Engine::Instance().Shutdown();
    // Manifests saved after a download land before the process goes.
    FileUtility::FlushBackgroundWrites();
}

}  // namespace

int RunApp(const AppOptions& o, const char* argv0) {
    engine::LogLevel level;
    if (!engine::Log::ParseLevel(o.logLevel, level)) {
        std::cerr << "shooter: unknown log level " << o.logLevel << "\n";
        return 2;
    }
    engine::Log::SetThreshold(level);
    StepScreenshotRuns(o);

    const engine::ProgramFiles files = engine::FindProgramFiles(engine::ExecutableDir(argv0));
    // Content is read through file:// addresses, which want absolute paths.
    const fs::path packaged = fs::absolute(o.packagedDir.empty() ? files.root / "packaged" : o.packagedDir);
    engine::Log::Debug("content: packaged tree " + packaged.string());
    if (!InstallBuildSettings(o, packaged)) return 1;
    const fs::path dataDir = fs::absolute(o.dataDir.empty() ? FileUtility::DefaultDataDir() : o.dataDir);
    DataDir data;
    if (!data.Open(o, dataDir)) return 1;
    WireGame(o, files, packaged, dataDir);

    Session session(o);
    std::optional<int> exitCode = RunFramed(o, session);
    if (!exitCode) {
        if (!session.Boot()) return 1;
        exitCode = RunFrames(o);
    }
    EndRun(session);
    return *exitCode;
}
