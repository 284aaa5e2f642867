// shooter-pack --assets DIR --out DIR: packs the game's content (see Pack.h).
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "engine/core/ProgramFiles.h"
#include "tools/pack/Pack.h"

namespace fs = std::filesystem;

namespace {
int Usage() {
    std::cerr << "usage: shooter-pack --assets DIR --out DIR [--synth FILE] [--packaged-songs 1008,1,2]\n"
                 "                   [--beatmap-from-audio]\n";
    // Status 2 tells a bad command line from a failed pack, which ends in 1.
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    pack::Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // This flag takes no value, so it is settled before the code below consumes the next
        // argument as one.
        if (a == "--beatmap-from-audio") {
            o.beatmapFromAudio = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--assets")
            o.assets = v;
        else if (a == "--out")
            o.out = v;
        else if (a == "--synth")
            o.synth = v;
        else if (a == "--packaged-songs") {
            // The given list replaces the default set. The loop runs one step past the last
            // character so that the end closes a piece as a comma does: "1008,2" inserts "1008" at
            // p = 4 and "2" at p = 6. Empty pieces are dropped, so "1,,2" gives two songs.
            o.packagedSongs.clear();
            size_t start = 0;
            for (size_t p = 0; p <= v.size(); ++p)
                if (p == v.size() || v[p] == ',') {
                    if (p > start) o.packagedSongs.insert(v.substr(start, p - start));
                    start = p + 1;
                }
        } else
            return Usage();
    }
    if (o.assets.empty() || o.out.empty()) return Usage();
    if (o.synth.empty()) o.synth = engine::ExecutableDir(argv[0]) / "shooter-synth";
    const bool tty = isatty(STDERR_FILENO);
    o.progress = [tty](const std::string& line) {
        // On a terminal each step overwrites the one before; in a log or pipe it gets its own
        // line.
        if (tty)
            std::cerr << "\r\033[K[pack] " << line << std::flush;
        else
            std::cerr << "[pack] " << line << "\n";
    };
    try {
        const auto r = pack::Run(o);
        // The last progress line was left open on a terminal, so it is closed before the summary,
        // and likewise before an error.
        if (tty) std::cerr << "\n";
        std::cerr << "[pack] " << r.tables << " tables, " << r.songs << " songs (" << r.rendered
                  << " rendered) -> " << (o.out / "packaged").string() << " and "
                  << (o.out / "server").string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        if (tty) std::cerr << "\n";
        std::cerr << "shooter-pack: " << e.what() << "\n";
        return 1;
    }
}
