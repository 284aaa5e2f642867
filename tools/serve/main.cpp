// shooter-serve: the server tree and the events endpoint served by Debian's nginx on the repo's
// configuration (deploy/nginx), on 127.0.0.1, until SIGINT or SIGTERM; ./dev run, ./dev events,
// the tests and the benches start it. --rate and --delay-ms switch on the slow mode: a far, slow
// server to try the game against. --events-store puts the events endpoint in front of an event
// store, its ingest password read from --events-key-file. The URLs are written to --url-file and
// --events-url-file once nginx answers. SIGHUP reads the password again and reloads nginx on the
// same ports (the URL files are written again once it has). Single-threaded.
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
    "usage: shooter-serve [--root DIR] [--port N] [--url-file FILE] [--prefix DIR]\n"
    "                     [--rate BYTES_PER_S] [--delay-ms MS] [--workers N] [--conf DIR]\n"
    "                     [--events-store HOST:PORT --events-key-file FILE [--events-port N]\n"
    "                      [--events-url-file FILE] [--events-rate 20r/s] [--events-burst 40]\n"
    "                      [--events-max-body 256k]]\n"
    "  serves DIR (the pack tool's server tree) through nginx on 127.0.0.1 until stopped;\n"
    "  --port 0 (the default) picks a free port; the URL goes to FILE once nginx answers;\n"
    "  nginx's configuration, logs and pid live under --prefix (default DIR/../nginx);\n"
    "  --rate caps each answer's speed, --delay-ms delays each answer (the slow mode);\n"
    "  --events-store puts the events endpoint in front of that store (ClickHouse's HTTP\n"
    "  port), forwarding under the ingest password in FILE; its URL goes to --events-url-file\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

void WriteUrl(const fs::path& file, const std::string& url) {
    if (file.empty()) return;
    const fs::path tmp = file.string() + ".tmp";
    std::ofstream(tmp) << url << "\n";
    fs::rename(tmp, file);  // readers never see half a URL
}

// The first line of `file`, its line break and trailing blanks dropped.
bool ReadKey(const fs::path& file, std::string& key) {
    std::ifstream in(file);
    if (!in || !std::getline(in, key)) return false;
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return true;
}

bool Number(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && out >= 0;
}

// SIGHUP: the ingest password read again and the configuration rendered anew, taken by nginx
// on the same ports; the URL files are written again once it has, so whoever sent the signal
// may wait for them.
void Reload(serve::Nginx& nginx, serve::Options& o, const fs::path& keyFile, const fs::path& urlFile,
            const fs::path& eventsUrlFile) {
    if (!keyFile.empty() && !ReadKey(keyFile, o.events.ingestKey)) {
        std::cerr << "shooter-serve: cannot read the ingest password from " << keyFile.string()
                  << "; the configuration is unchanged\n";
        return;
    }
    try {
        nginx.Reload(o);
    } catch (const std::exception& e) {
        std::cerr << "shooter-serve: " << e.what() << "\n";
        return;
    }
    WriteUrl(eventsUrlFile, nginx.eventsUrl());
    WriteUrl(urlFile, nginx.url());
    std::cerr << "shooter-serve: configuration reloaded\n";
}

}  // namespace

int main(int argc, char** argv) {
    serve::Options o;
    // The configuration beside the sources in a build tree, the installed copy otherwise.
    const engine::ProgramFiles files = engine::FindProgramFiles(engine::ExecutableDir(argv[0]));
    o.conf = files.sources.empty() ? files.root / "deploy" / "nginx" : files.sources / "deploy" / "nginx";
    fs::path urlFile, eventsUrlFile, keyFile;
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
        else if (a == "--events-store")
            o.events.store = v;
        else if (a == "--events-key-file")
            keyFile = v;
        else if (a == "--events-url-file")
            eventsUrlFile = v;
        else if (a == "--events-port" && Number(v, n) && n < 65536)
            o.events.port = static_cast<int>(n);
        else if (a == "--events-rate")
            o.events.rate = v;
        else if (a == "--events-burst" && Number(v, n) && n < 100000)
            o.events.burst = static_cast<int>(n);
        else if (a == "--events-max-body")
            o.events.maxBody = v;
        else
            return Usage();
    }
    if (o.root.empty() && o.events.store.empty()) return Usage();
    if (o.events.store.empty() != keyFile.empty()) {
        std::cerr << "shooter-serve: --events-store and --events-key-file go together\n";
        return 2;
    }
    if (!keyFile.empty() && !ReadKey(keyFile, o.events.ingestKey)) {
        std::cerr << "shooter-serve: cannot read the ingest password from " << keyFile.string() << "\n";
        return 1;
    }
    if (o.prefix.empty() && o.root.empty()) {
        std::cerr << "shooter-serve: an endpoint without a tree needs --prefix DIR\n";
        return 2;
    }
    if (o.prefix.empty()) o.prefix = fs::absolute(o.root).parent_path() / "nginx";

    // Taken by sigwait below, before nginx exists, so no stop is lost while it starts.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGCHLD);
    sigaddset(&stop, SIGHUP);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<serve::Nginx> nginx;
    try {
        nginx = serve::Nginx::Start(o);
    } catch (const std::exception& e) {
        std::cerr << "shooter-serve: " << e.what() << "\n";
        return 1;
    }
    // The events URL first: a reader of the content URL may take both as there.
    WriteUrl(eventsUrlFile, nginx->eventsUrl());
    WriteUrl(urlFile, nginx->url());
    if (!o.root.empty())
        std::cerr << "shooter-serve: nginx serving " << fs::canonical(o.root).string() << " on "
                  << nginx->url()
                  << (o.rateBytesPerSecond || o.delayMs
                          ? " (slow: " + std::to_string(o.rateBytesPerSecond) + " bytes/s, " +
                                std::to_string(o.delayMs) + " ms delay)"
                          : std::string())
                  << "\n";
    if (!o.events.store.empty())
        std::cerr << "shooter-serve: events endpoint " << nginx->eventsUrl() << " in front of the store at "
                  << o.events.store << "\n";
    for (;;) {
        int sig = 0;
        sigwait(&stop, &sig);
        if (sig == SIGHUP) {
            Reload(*nginx, o, keyFile, urlFile, eventsUrlFile);
            continue;
        }
        if (sig != SIGCHLD) break;
        if (!nginx->Running()) {
            std::cerr << "shooter-serve: nginx ended by itself:\n" << nginx->LastWords();
            return 1;
        }
    }
    nginx->Stop();
    return 0;
}
