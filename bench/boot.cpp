// Start-up as a player meets it: the shooter binary started as a process, headless, on a data
// directory past the tutorial (seeded by one run of its own), until the main screen is up and the
// run ends (--autoplay with no song does exactly that, through the 12-second loading bar, which
// is game time and so frames as fast as they come). Beside it, in the same run and alternating:
// `shooter --help` (the binary and its shared libraries loaded, nothing booted) and `true` (the
// floor of any process start). Eleven runs each.
#include <cstdio>
#include <string>

#include "bench/WholeProcess.h"
#include "tests/support/Harness.h"

int main() {
    const std::string shooter = (testing_support::BuildDir() / "bin/shooter").string();
    if (!std::filesystem::exists(testing_support::BuildDir() / "packaged/settings.json")) {
        std::fprintf(stderr, "bench_boot: content not packed (run ./dev bench)\n");
        return 1;
    }
    testing_support::TempDir data;
    const std::vector<std::string> boot{shooter, "--headless", "--autoplay",        "--log-level",
                                        "error", "--data-dir", data.path().string()};
    // The first run plays the tutorial and leaves the profile and caches as a returning player's.
    if (bench::TimeProcess(boot).exitCode != 0) {
        std::fprintf(stderr, "bench_boot: the first run (tutorial) failed\n");
        return 1;
    }
    bench::Series toMain("shooter to the main screen"), loaded("shooter --help"), floor("true");
    bench::TimeSideBySide(toMain, boot, loaded, {shooter, "--help"}, 11);
    for (int i = 0; i < 11; ++i) floor.runs.push_back(bench::TimeProcess({"true"}));
    bench::PrintSideBySide("Start-up to the main screen, headless", toMain, loaded, 0);
    std::printf("  process start floor (`true`): median %.1f ms; the main screen is %.1f ms past it\n",
                floor.MedianWall(), toMain.MedianWall() - floor.MedianWall());
    return toMain.failed || loaded.failed ? 1 : 0;
}
