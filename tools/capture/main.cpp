// shooter-capture [--build DIR] [--assets DIR] [--shooter BIN] [--songs 1,2] [--work DIR] [--keep]
//                 [--offset-ms N]
// Plays each song with the game in real time, windowless, through SDL's disk audio driver, finds
// the song and every shot in the mixed stream it wrote, and prints shot minus beat per song.
// Exits 1 when a song could not be played or measured, or a figure misses its goal.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/capture/Check.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: shooter-capture [--build DIR] [--assets DIR] [--shooter BIN] [--songs 1,2] [--work DIR] "
    "[--keep] [--offset-ms N]\n"
    "  --build DIR    a build tree with the game, its pack and its effects (default: beside this tool)\n"
    "  --assets DIR   the content sources the pack was made from (default: the tree's assets/)\n"
    "  --shooter BIN  the game to measure (default: DIR/bin/shooter)\n"
    "  --songs LIST   song ids, comma-separated (default 1,2)\n"
    "  --work DIR     keep profiles, logs and the captured streams there\n"
    "  --offset-ms N  play with the player's audio offset set to N ms (the shots must stay on the beat)\n"
    "  --measure FILE measure a stream captured before (one song of --songs), without playing\n";

// The goals of a shot against its moment, in the mixed stream.
constexpr double kMeanGoal = 0.002, kP99Goal = 0.005;

// Returns the exit code so that main can write return Usage(...). The 2 keeps a wrong command line
// apart from the 1 of a failed or missed measurement.
int Usage(const std::string& why) {
    std::cerr << "shooter-capture: " << why << "\n" << kUsage;
    return 2;
}

// Clears the default ids first, so the list replaces them. "1,2" gives 1 and 2; "1,,2" fails
// because std::stoi throws on the empty piece, and an empty list fails because nothing was added.
// After a failure out may hold part of the list.
bool ParseSongs(const std::string& list, std::vector<int>& out) {
    out.clear();
    std::istringstream in(list);
    for (std::string id; std::getline(in, id, ',');) {
        try {
            out.push_back(std::stoi(id));
        } catch (const std::exception&) {
            return false;
        }
    }
    return !out.empty();
}

bool Print(const capture::SongReport& r) {
    if (!r.failure.empty()) {
        std::printf("song %d: not measured: %s\n", r.song, r.failure.c_str());
        return false;
    }
    const capture::ShotFigures& s = r.shots;
    // The mean keeps its sign, so its size is tested; p99 is already a size. A mean of -1.5 ms
    // with a p99 of 4 ms is met, a mean of -2.5 ms is not, and a single unmatched shot or moment
    // misses whatever the times are.
    const bool ok = std::fabs(s.mean) <= kMeanGoal && s.p99 <= kP99Goal && s.unmatched == 0;
    // The report holds seconds, frames and shares, converted only here: a lag of 22050 frames
    // prints as 0.500 s, and a mean of 0.0012 as +1.20 ms, where plus means the shot came after
    // its moment.
    std::printf(
        "song %d: %.1f s captured, song at %.3f s (gain %.2f, explains %.1f %%, worst 2 s window %.1f %%)\n"
        "  %d shots for %d moments, %d unmatched; shot - beat mean %+.2f ms, p99 %.2f ms, max %.2f ms"
        "  (goal |mean| <= %.0f ms, p99 <= %.0f ms): %s\n",
        r.song, r.seconds, static_cast<double>(r.alignment.lag) / capture::kRate, r.alignment.gain,
        r.alignment.match * 100, r.worstWindow * 100, s.found, s.expected, s.unmatched, s.mean * 1000,
        s.p99 * 1000, s.max * 1000, kMeanGoal * 1000, kP99Goal * 1000, ok ? "met" : "MISSED");
    if (!r.clock.empty()) std::printf("  %s\n", r.clock.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    capture::CheckOptions o;
    fs::path measure;
    std::error_code ec;
    // Linux's link to the running binary. Going up twice turns BUILD/bin/shooter-capture into
    // BUILD. If the link cannot be read the path is empty, and the check after the loop refuses it
    // unless --build was given.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    o.build = self.parent_path().parent_path();
    o.assets = SHOOTER_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument by moving the loop's own index, so the value is not read again
        // as an option. At the end of the line it yields an empty string, which --songs and
        // --offset-ms both refuse.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--build") {
            o.build = value();
        } else if (a == "--assets") {
            o.assets = value();
        } else if (a == "--shooter") {
            o.shooter = value();
        } else if (a == "--offset-ms") {
            try {
                o.offsetMs = std::stoi(value());
            } catch (const std::exception&) {
                return Usage("--offset-ms takes a whole number of milliseconds");
            }
        } else if (a == "--work") {
            o.work = value();
        } else if (a == "--measure") {
            measure = value();
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--songs") {
            if (!ParseSongs(value(), o.songs)) return Usage("--songs wants ids such as 1,2");
        } else {
            return Usage("unknown argument " + a);
        }
    }
    // Tested after the loop, so --build may stand anywhere on the command line.
    if (o.build.empty() || !fs::exists(o.build / "packaged"))
        return Usage("no packed build at " + o.build.string());
    // Progress goes to stderr, which leaves only the figures on stdout.
    const auto reports = measure.empty() ? capture::RunCheck(o, std::cerr) : capture::MeasureFile(o, measure);
    bool ok = !reports.empty();
    // Print comes first in the && so that every song is printed even after one has missed; the
    // other way round, the first miss would silence the rest.
    for (const auto& r : reports) ok = Print(r) && ok;
    return ok ? 0 : 1;
}
