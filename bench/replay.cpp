// Replay file size per minute of play: the shooter binary plays each packaged song headless (the
// tutorial first, on a fresh data directory) with the bot perfect and careless (aiming for 85 %
// of the blocks, dying and reliving), at 60 and at 240 steps a second, and the run it keeps in
// the data directory is measured. Beside each file: the same samples unpacked (12 bytes a
// move of the aim), the reference the deflated columns are compared with. Figures are printed; nothing is
// asserted.
//
//   bench_replay
#include <cstdio>
#include <string>
#include <vector>

#include "game/replay/GunReplay.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

int main() {
    const fs::path build = testing_support::BuildDir();
    const std::string shooter = (build / "bin/shooter").string();
    if (!fs::exists(build / "packaged/settings.json")) {
        std::fprintf(stderr, "bench_replay: content not packed (run ./dev bench)\n");
        return 1;
    }
    std::printf("%-6s %-9s %-6s %8s %8s %10s %10s %8s\n", "song", "bot", "steps", "minutes", "bytes",
                "bytes/min", "raw/min", "ratio");
    int failed = 0;
    for (int song : {2, 1}) {
        for (const char* accuracy : {"1", "0.85"}) {
            for (const char* hz : {"60", "240"}) {
                testing_support::TempDir data;
                const int code =
                    testing_support::RunProgram({shooter, "--headless", "--no-ads", "--log-level", "error",
                                                 "--data-dir", data.path().string(), "--autoplay", accuracy,
                                                 "--relive", "--song", std::to_string(song), "--step-hz", hz},
                                                {.out = data / "out.txt"}, 600);
                const fs::path file = data / "replays" / ("best-" + std::to_string(song) + ".shrp");
                std::string error;
                const auto run = code == 0 ? GunReplay::Load(file, &error) : std::nullopt;
                if (!run || run->samples.empty()) {
                    std::fprintf(stderr, "bench_replay: song %d at %s Hz: no run kept (%s)\n", song, hz,
                                 code == 0 ? error.c_str() : "the play failed");
                    ++failed;
                    continue;
                }
                // Minutes played: the song time judged, relived stretches counted again.
                double seconds = 0;
                size_t relive = 0;
                float from = run->samples.front().clock;
                for (size_t i = 1; i < run->samples.size(); ++i) {
                    if (relive < run->relivesAt.size() && run->relivesAt[relive] == i) {
                        seconds += run->samples[i - 1].clock - from;
                        from = run->samples[i].clock;
                        ++relive;
                    }
                }
                seconds += run->samples.back().clock - from;
                const double minutes = seconds / 60;
                const double bytes = static_cast<double>(fs::file_size(file));
                const double raw = static_cast<double>(run->samples.size()) * 12 + run->relivesAt.size() * 4;
                std::printf("%-6d %-9s %-6s %8.2f %8.0f %10.0f %10.0f %7.1fx\n", song,
                            std::string(accuracy) == "1" ? "perfect" : "careless", hz, minutes, bytes,
                            bytes / minutes, raw / minutes, raw / bytes);
            }
        }
    }
    return failed ? 1 : 0;
}
