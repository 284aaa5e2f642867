#include "engine/platform/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine::platform {
namespace {
std::function<bool(const std::string&)>& Opener() {
    static auto* f = new std::function<bool(const std::string&)>;
    return *f;
}

bool SystemOpen(const std::string& url) {
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning("OpenUrl: cannot start xdg-open for " + url);
        return false;
    }
    // xdg-open hands the address to the browser and exits; reap it off the main thread so no
    // zombie stays behind and the frame never waits for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
}  // namespace

bool OpenUrl(const std::string& url) {
    if (url.empty()) return false;
    // A page of our own shipped with the game is a file the browser opens; anything else that is
    // not a web address (a program, a folder) is refused.
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    std::error_code ec;
    const bool page = url.rfind("file:///", 0) == 0 && url.size() > 5 && url.ends_with(".html") &&
                      std::filesystem::is_regular_file(url.substr(7), ec);
    if (!web && !page) {
        Log::Warning("OpenUrl: refusing a non-web address: " + url);
        return false;
    }
    Log::Info("OpenUrl: " + url);
    auto& f = Opener();
    return f ? f(url) : SystemOpen(url);
}

void SetUrlOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

}  // namespace engine::platform
