#include "app/App.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/analytics/AnalyticsServices.h"

#ifdef SHOOTER_HAVE_SDL
#include "engine/sdl/Frontend.h"
#endif

namespace fs = std::filesystem;

namespace {

fs::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    return self.parent_path();
}

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "shooter";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/shooter";
    return fs::current_path() / "shooter-data";
}

}  // namespace

int RunApp(const AppOptions& o, const char* argv0) {
    engine::LogLevel level;
    if (!engine::Log::ParseLevel(o.logLevel, level)) {
        std::cerr << "shooter: unknown log level " << o.logLevel << "\n";
        return 2;
    }
    engine::Log::SetThreshold(level);

    const fs::path exeDir = ExecutableDir(argv0);
    const fs::path packaged = o.packagedDir.empty() ? exeDir.parent_path() / "packaged" : o.packagedDir;
    const fs::path settingsFile = o.settingsFile.empty() ? packaged / "settings.json" : o.settingsFile;
    try {
        auto settings = engine::BuildSettings::Load(settingsFile);
        if (!o.contentServer.empty()) settings->contentServerUrl = o.contentServer;
        engine::BuildSettings::SetCurrent(std::move(settings));
    } catch (const std::exception& e) {
        std::cerr << "shooter: " << e.what() << "\n"
                  << "shooter: pack the content first (./dev run does) or pass --settings FILE\n";
        return 1;
    }

    const fs::path dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    try {
        engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dataDir / "settings.sqlite"));
        // Events are queued on disk before anything can report one, so none is lost at start-up.
        AnalyticsServices::InstallDesktop(dataDir);
    } catch (const std::exception& e) {
        std::cerr << "shooter: " << e.what() << "\n";
        return 1;
    }

    // Resource roots: flags first, then what the build generated, then the sources in the tree.
    std::vector<fs::path> roots = o.resourceDirs;
    roots.push_back(exeDir.parent_path() / "Resources");
    roots.push_back(fs::path(SHOOTER_ASSETS_DIR) / "Resources");
    engine::Resources::SetRoots(roots);

    // The first scene is loaded once the screen has its real size, so it lays out for it.
    auto boot = [] { return engine::LoadScene("Scenes/Main"); };
    int exitCode = 0;
    bool ran = false;
#ifdef SHOOTER_HAVE_SDL
    if (!o.screenshot.empty()) {
        std::string error;
        if (!engine::sdl::Screenshot(o.screenshot, o.seconds.value_or(1.0), &error, boot)) {
            std::cerr << "shooter: screenshot failed: " << error << "\n";
            exitCode = 1;
        }
        ran = true;
    } else if (!o.headless) {
        engine::sdl::WindowOptions window;
        window.frames = o.frames;
        window.seconds = o.seconds;
        // No display (a server, a CI box): the game still runs, headless, rather than failing.
        const int code = engine::sdl::RunWindow(window, boot);
        ran = code >= 0;
        if (ran)
            exitCode = code;
        else
            engine::Log::Warning("no window could be opened; running headless");
    }
#else
    if (!o.headless) engine::Log::Info("no window backend in this build; running headless");
#endif
    if (!ran && !boot()) return 1;
    const float step = 1.f / 60.f;
    int frame = 0;
    while (!ran) {
        if (o.frames && frame >= *o.frames) break;
        if (o.seconds && engine::Time::time() >= *o.seconds) break;
        if (!o.frames && !o.seconds && frame >= 60) break;
        engine::Engine::Instance().Step(step);
        ++frame;
    }
    engine::Engine::Instance().Shutdown();
    AnalyticsServices::Reset();
    engine::SettingsStore::SetCurrent(nullptr);
    return exitCode;
}
