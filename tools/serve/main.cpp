// shooter-serve: the server tree served by Debian's nginx on the repo's configuration
// (deploy/nginx), on 127.0.0.1, until SIGINT or SIGTERM; ./dev run, the tests and the benches
// start it. --rate and --delay-ms switch on the slow mode: a far, slow server to try the game
// against. The URL is written to --url-file once nginx answers. Single-threaded.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/core/ProgramFiles.h"
#include "tools/serve/Nginx.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: shooter-serve --root DIR [--port N] [--url-file FILE] [--prefix DIR]\n"
    "                     [--rate BYTES_PER_S] [--delay-ms MS] [--workers N] [--conf DIR]\n"
    "  serves DIR (the pack tool's server tree) through nginx on 127.0.0.1 until stopped;\n"
    "  --port 0 (the default) picks a free port; the URL goes to FILE once nginx answers;\n"
    "  nginx's configuration, logs and pid live under --prefix (default DIR/../nginx);\n"
    "  --rate caps each answer's speed, --delay-ms delays each answer (the slow mode)\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

bool Number(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    serve::Options o;
    // The configuration beside the sources in a build tree, the installed copy otherwise.
    const engine::ProgramFiles files = engine::FindProgramFiles(engine::ExecutableDir(argv[0]));
    o.conf = files.sources.empty() ? files.root / "deploy" / "nginx" : files.sources / "deploy" / "nginx";
    fs::path urlFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        long n = 0;
        if (a == "--root")
            o.root = v;
        else if (a == "--prefix")
            o.prefix = v;
        else if (a == "--conf")
            o.conf = v;
        else if (a == "--url-file")
            urlFile = v;
        else if (a == "--port" && Number(v, n) && n < 65536)
            o.port = static_cast<int>(n);
        else if (a == "--rate" && Number(v, n))
            o.rateBytesPerSecond = n;
        else if (a == "--delay-ms" && Number(v, n))
            o.delayMs = n;
        else if (a == "--workers" && Number(v, n) && n > 0)
            o.workers = static_cast<int>(n);
        else
            return Usage();
    }
    if (o.root.empty()) return Usage();
    if (o.prefix.empty()) o.prefix = fs::absolute(o.root).parent_path() / "nginx";

    // Taken by sigwait below, before nginx exists, so no stop is lost while it starts.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGCHLD);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<serve::Nginx> nginx;
    try {
        nginx = serve::Nginx::Start(o);
    } catch (const std::exception& e) {
        std::cerr << "shooter-serve: " << e.what() << "\n";
        return 1;
    }
    if (!urlFile.empty()) {
        const fs::path tmp = urlFile.string() + ".tmp";
        std::ofstream(tmp) << nginx->url() << "\n";
        fs::rename(tmp, urlFile);  // readers never see half a URL
    }
    std::cerr << "shooter-serve: nginx serving " << fs::canonical(o.root).string() << " on " << nginx->url()
              << (o.rateBytesPerSecond || o.delayMs
                      ? " (slow: " + std::to_string(o.rateBytesPerSecond) + " bytes/s, " +
                            std::to_string(o.delayMs) + " ms delay)"
                      : std::string())
              << "\n";
    for (;;) {
        int sig = 0;
        sigwait(&stop, &sig);
        if (sig != SIGCHLD) break;
        if (!nginx->Running()) {
            std::cerr << "shooter-serve: nginx ended by itself:\n" << nginx->LastWords();
            return 1;
        }
    }
    nginx->Stop();
    return 0;
}
