// shooter-events: prints what the game reported and has not yet uploaded, one JSON object per
// line (oldest first, each with its queue sequence number), read from <data dir>/analytics.sqlite.
//   shooter-events [--data-dir DIR] [--limit N]
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/platform/HttpOutbox.h"

namespace fs = std::filesystem;

namespace {
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "shooter";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/shooter";
    return fs::current_path() / "shooter-data";
}
}  // namespace

int main(int argc, char** argv) {
    fs::path dataDir = DefaultDataDir();
    size_t limit = static_cast<size_t>(-1);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (a == "--limit" && i + 1 < argc) {
            limit = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::cerr << "usage: shooter-events [--data-dir DIR] [--limit N]\n";
            return a == "--help" ? 0 : 2;
        }
    }
    const fs::path file = dataDir / "analytics.sqlite";
    if (!fs::exists(file)) {
        std::cerr << "shooter-events: no event queue at " << file << "\n";
        return 1;
    }
    try {
        auto outbox = engine::platform::HttpOutbox::Open(file, static_cast<size_t>(-1));
        for (const auto& r : outbox->Oldest(limit))
            std::cout << "{\"seq\":" << r.id << ",\"event\":" << r.body << "}\n";
    } catch (const std::exception& e) {
        std::cerr << "shooter-events: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
