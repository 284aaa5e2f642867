// The importer on real recordings nobody here made: the evaluation set of bench/music/tracks.tsv
// (game music Debian ships, installed by bench/music/install.sh), each imported as a player would
// (GunSongImport::Prepare, whole, from the package's own file) and judged against its tempo label,
// with the figures of the importer before this rework (bench/music/before.tsv) beside it:
//   - tempo within 4 % of the label, and never twice or half of it where the labelling trackers agree;
//   - blocks per minute at every difficulty against the bands a difficulty promises;
//   - the share of blocks within 50 ms of an onset aubio's command line hears, beside the share
//     for the same map shifted by random offsets (what chance gives);
//   - the autoplay bot's stars on every map, played by the game itself (shooter --headless);
//   - one tempo for the same file at -24, -12 and 0 dB and through another encoder;
//   - the peak memory of shooter-import on a 15-minute file (/usr/bin/time -v), beside FFmpeg's
//     command line decoding the same file.
// Prints a table per track and the totals; exits 1 when the set is not installed.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/beatmap/eBlockType.h"
#include "game/song/GunBeatMapMaker.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunSongImport.h"

namespace fs = std::filesystem;

namespace {

struct Track {
    std::string id, package, path, genre, how;
    double label = 0;
    bool trackersAgree = false;
};

// Blocks per minute each difficulty promises, on any recording with music in it.
constexpr double kBand[4][2] = {{25, 60}, {50, 110}, {80, 140}, {110, 190}};

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    return out;
}

std::vector<Track> ReadTracks(const fs::path& file) {
    std::vector<Track> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto c = Cells(line);
        if (c.size() < 10) continue;
        Track t{c[0], c[1], c[2], c[3], c[9], std::atof(c[4].c_str()), false};
        t.trackersAgree = c[9].find("agree") != std::string::npos;
        out.push_back(t);
    }
    return out;
}

std::map<std::string, std::vector<std::string>> ReadBefore(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto c = Cells(line);
        if (c.size() >= 6) out[c[0]] = c;
    }
    return out;
}

// An archive member (Nexuiz's music is in a pk3) is read from where install.sh unpacked it.
fs::path Resolve(const Track& t, const fs::path& unpacked) {
    const auto bang = t.path.find('!');
    if (bang == std::string::npos) return t.path;
    return unpacked / fs::path(t.path.substr(bang + 1)).filename();
}

int Run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 1;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Onsets as aubio's own command line hears the file (decoded by FFmpeg's command line): the
// yardstick is none of the importer's code.
std::vector<double> CliOnsets(const fs::path& file, const fs::path& cache) {
    const fs::path list =
        cache / (file.stem().string() + "-" + std::to_string(fs::file_size(file)) + ".onsets");
    if (!fs::exists(list)) {
        const fs::path wav = cache / "onsets.wav";
        if (Run("ffmpeg -v quiet -nostdin -y -i " + Quote(file) + " -ac 1 -ar 44100 " + Quote(wav) +
                " && aubioonset -i " + Quote(wav) + " > " + Quote(list.string() + ".tmp") + " && mv " +
                Quote(list.string() + ".tmp") + " " + Quote(list)) != 0)
            return {};
    }
    std::vector<double> out;
    std::ifstream in(list);
    for (double t; in >> t;) out.push_back(t);
    return out;
}

double ShareNear(const std::vector<double>& times, const std::vector<double>& onsets, double shift) {
    if (times.empty() || onsets.empty()) return 0;
    size_t near = 0;
    for (double t : times) {
        const double at = t + shift;
        auto it = std::lower_bound(onsets.begin(), onsets.end(), at - 0.05);
        if (it != onsets.end() && *it <= at + 0.05) ++near;
    }
    return static_cast<double>(near) / static_cast<double>(times.size());
}

fs::path Bin() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The game plays the song with its autoplay bot, headless: the stars of the result line.
int BotStars(const fs::path& dataDir, int id) {
    const fs::path out = dataDir / "result.txt";
    Run(Quote((Bin() / "shooter").string()) + " --headless --autoplay --no-ads --data-dir " + Quote(dataDir) +
        " --song " + std::to_string(id) + " > " + Quote(out) + " 2>/dev/null");
    std::ifstream in(out);
    int stars = 0;
    const std::string song = "\"song\":" + std::to_string(id) + ",";
    for (std::string line; std::getline(in, line);) {
        if (line.find(song) == std::string::npos) continue;
        const auto at = line.find("\"stars\":");
        if (at != std::string::npos) stars = std::atoi(line.c_str() + at + 8);
    }
    return stars;
}

struct Judged {
    double bpm = 0, qm = 0, aubio = 0, seconds = 0, took = 0;
    int stars[4] = {0, 0, 0, 0};
    double perMinute[4] = {0, 0, 0, 0};
    double onOnset[4] = {0, 0, 0, 0}, chance[4] = {0, 0, 0, 0};
    float lufs = 0;
    bool limited = false;
    std::string problem;
};

Judged Judge(const fs::path& file, const fs::path& cache) {
    Judged j;
    ImportRequest request;
    request.file = file;
    request.difficulty = 2;
    PreparedSong prepared;
    const auto t0 = std::chrono::steady_clock::now();
    const ImportOutcome outcome = GunSongImport::Prepare(request, prepared);
    j.took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (outcome.problem != ImportProblem::None) {
        j.problem = GunSongImport::ProblemText(outcome.problem);
        return j;
    }
    const auto& a = prepared.analysis;
    j.bpm = a.bpm;
    j.qm = a.qmBpm;
    j.aubio = a.aubioBpm;
    j.seconds = a.duration;
    j.lufs = prepared.loudnessLufs;
    j.limited = prepared.limited;
    const std::vector<double> onsets = CliOnsets(file, cache);
    // The four maps kept as the importer keeps them, in a data directory of their own.
    const fs::path dataDir = cache / "bot";
    fs::remove_all(dataDir);
    GunMySongs::Open(dataDir);
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> offset(0.1, 0.9);
    for (int d = 1; d <= 4; ++d) {
        const auto rows = GunBeatMapMaker::Make(a, d);
        std::vector<double> times;
        // The closing row marks the end of the play, on whatever is there.
        for (size_t i = 0; i + 1 < rows.size(); ++i) times.push_back(rows[i].time);
        j.perMinute[d - 1] = static_cast<double>(rows.size()) / (a.duration / 60);
        j.onOnset[d - 1] = ShareNear(times, onsets, 0);
        double sum = 0;
        for (int k = 0; k < 20; ++k) sum += ShareNear(times, onsets, (k % 2 ? 1 : -1) * offset(rng));
        j.chance[d - 1] = sum / 20;
        MySong song = prepared.song;
        song.difficulty = d;
        std::string error;
        if (const auto kept = GunMySongs::Add(song, prepared.mp3, GunBeatMapMaker::ToJson(rows), error))
            j.stars[d - 1] = BotStars(dataDir, kept->id);
    }
    return j;
}

bool Octave(double found, double label) {
    for (double r : {2.0, 0.5, 3.0, 1.0 / 3, 1.5, 2.0 / 3})
        if (std::abs(found / label - r) <= 0.04 * r) return true;
    return false;
}

// The same file at other levels and through another encoder gives one tempo: one track of each
// kind (each import of a quiet copy runs the limiter's passes, so not the whole set).
void Stability(const std::vector<Track>& all, const fs::path& unpacked, const fs::path& cache) {
    std::vector<Track> tracks;
    for (const Track& t : all)
        for (const char* id : {"electro", "machine-wars", "war-of-freedom", "armygeddon", "feelings",
                               "coherence", "graveyard", "drascula-8"})
            if (t.id == id) tracks.push_back(t);
    std::printf(
        "\nlevel and encoder: the tempo of the same music at -24, -12 and 0 dB (peak) and as a 128 kbps "
        "MP3\n");
    std::printf("  %-22s %8s %8s %8s %8s  %s\n", "track", "-24 dB", "-12 dB", "0 dB", "mp3 128", "one tempo");
    int steady = 0, judged = 0;
    for (const Track& t : tracks) {
        const fs::path file = Resolve(t, unpacked);
        if (!fs::exists(file)) continue;
        std::vector<double> bpm;
        for (const std::string& variant :
             {std::string("-24"), std::string("-12"), std::string("0"), std::string("mp3")}) {
            const fs::path out =
                cache / ("level" + (variant == "mp3" ? std::string(".mp3") : std::string(".flac")));
            const std::string make = variant == "mp3" ? "ffmpeg -v quiet -nostdin -y -i " + Quote(file) +
                                                            " -c:a libmp3lame -b:a 128k " + Quote(out)
                                                      : "ffmpeg -v quiet -nostdin -i " + Quote(file) +
                                                            " -f wav - | sox -V1 -q -t wav - " + Quote(out) +
                                                            " gain -n " + variant;
            if (Run(make) != 0) {
                bpm.push_back(0);
                continue;
            }
            ImportRequest request;
            request.file = out;
            PreparedSong prepared;
            GunSongImport::Prepare(request, prepared);
            bpm.push_back(prepared.analysis.bpm);
        }
        const double lo = *std::min_element(bpm.begin(), bpm.end()),
                     hi = *std::max_element(bpm.begin(), bpm.end());
        const bool one = lo > 0 && hi <= lo * 1.01;
        steady += one ? 1 : 0;
        ++judged;
        std::printf("  %-22s %8.1f %8.1f %8.1f %8.1f  %s\n", t.id.c_str(), bpm[0], bpm[1], bpm[2], bpm[3],
                    one ? "yes" : "NO");
    }
    std::printf("  one tempo on %d of %d tracks\n", steady, judged);
}

// Peak memory of a whole command, from GNU time's report.
long PeakKb(const std::string& command, const fs::path& report) {
    if (Run("/usr/bin/time -v -o " + Quote(report) + " " + command + " >/dev/null 2>&1") != 0) return 0;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find("Maximum resident set size (kbytes): "); at != std::string::npos)
            return std::atol(line.c_str() + at + 36);
    return 0;
}

// A quarter of an hour of real music (the long set piece and two more, end to end), as MP3 and Ogg:
// shooter-import's peak memory beside that of FFmpeg's command line decoding the same file.
void Memory(const std::vector<Track>& tracks, const fs::path& unpacked,
            const std::map<std::string, std::vector<std::string>>& before) {
    std::vector<std::string> parts;
    for (const char* id : {"blupi-5", "electro", "coherence"})
        for (const Track& t : tracks)
            if (t.id == id && fs::exists(Resolve(t, unpacked))) parts.push_back(Quote(Resolve(t, unpacked)));
    if (parts.size() < 3) return;
    const fs::path wav = unpacked / "quarter-hour.wav";
    std::string inputs, chain, joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string n = std::to_string(i);
        inputs += " -i " + parts[i];
        chain += "[" + n + ":a]aresample=44100,aformat=sample_fmts=s16:channel_layouts=stereo[a" + n + "];";
        joined += "[a" + n + "]";
    }
    std::printf("\npeak memory of a 15-minute file (/usr/bin/time -v), goal <= 150 MB:\n");
    if (Run("ffmpeg -v quiet -nostdin -y" + inputs + " -filter_complex " +
            Quote(chain + joined + "concat=n=" + std::to_string(parts.size()) + ":v=0:a=1[out]") +
            " -map '[out]' -t 895 " + Quote(wav)) != 0)
        return;
    for (const char* kind : {"mp3", "ogg"}) {
        const fs::path file = unpacked / (std::string("quarter-hour.") + kind);
        const std::string encode =
            std::string(kind) == "mp3"
                ? "lame --quiet -V2 " + Quote(wav) + " " + Quote(file)
                : "oggenc -Q -q 5 -o " + Quote(file) + " " + Quote(wav) + " 2>/dev/null";
        if (Run(encode) != 0) continue;
        const fs::path dataDir = unpacked / "memory";
        fs::remove_all(dataDir);
        const long ours = PeakKb(Quote((Bin() / "shooter-import").string()) + " " + Quote(file) +
                                     " --plain-beat --data-dir " + Quote(dataDir),
                                 unpacked / "time.txt");
        const long ffmpeg =
            PeakKb("ffmpeg -v quiet -nostdin -i " + Quote(file) + " -f null -", unpacked / "time.txt");
        std::printf("  %s: shooter-import %.0f MB, ffmpeg decoding it %.0f MB, ratio %.2f\n", kind,
                    ours / 1024.0, ffmpeg / 1024.0,
                    ffmpeg ? static_cast<double>(ours) / static_cast<double>(ffmpeg) : 0);
    }
    if (const auto b = before.find("blupi-5"); b != before.end() && b->second.size() > 6)
        std::printf("  before: %.0f MB for the 10-minute blupi-5 alone (bench/music/before.tsv)\n",
                    std::atof(b->second[6].c_str()) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path source = SHOOTER_SOURCE_DIR;
    const fs::path unpacked = std::getenv("SHOOTER_MUSIC_DIR") ? fs::path(std::getenv("SHOOTER_MUSIC_DIR"))
                                                               : source / "build" / "music";
    const bool quick = argc > 1 && std::string(argv[1]) == "--no-stability";
    fs::create_directories(unpacked);
    const auto tracks = ReadTracks(source / "bench/music/tracks.tsv");
    const auto before = ReadBefore(source / "bench/music/before.tsv");
    std::printf(
        "evaluation set: %zu recordings (bench/music/tracks.tsv); before = the importer before the rework, "
        "on 192 kbps MP3 copies\n\n",
        tracks.size());
    std::printf("%-22s %6s | %6s %6s %6s %5s | %6s %5s | %5s %5s %5s %5s | %-23s | %-23s | %-7s | %5s %4s\n",
                "track", "label", "bpm", "qm", "aubio", "err%", "before", "err%", "d1/m", "d2/m", "d3/m",
                "d4/m", "on onset d1..d4 (%)", "chance d1..d4 (%)", "stars", "LUFS", "s");
    int tempoOk = 0, tempoOkBefore = 0, octaveOnAgreed = 0, octaveBefore = 0, judged = 0, missing = 0;
    int inBand[4] = {0, 0, 0, 0}, inBandBefore[4] = {0, 0, 0, 0};
    double onSum = 0, chanceSum = 0, loudWorst = 0;
    int threeStars = 0;
    int shares = 0;
    for (const Track& t : tracks) {
        const fs::path file = Resolve(t, unpacked);
        if (!fs::exists(file)) {
            std::printf("%-22s missing: %s (bench/music/install.sh installs it)\n", t.id.c_str(),
                        file.c_str());
            ++missing;
            continue;
        }
        const Judged j = Judge(file, unpacked);
        ++judged;
        const auto b = before.find(t.id);
        const double beforeBpm = b != before.end() ? std::atof(b->second[1].c_str()) : 0;
        if (!j.problem.empty()) {
            std::printf("%-22s %6.1f | refused: %s\n", t.id.c_str(), t.label, j.problem.c_str());
            continue;
        }
        const double err = std::abs(j.bpm - t.label) / t.label * 100;
        const double errBefore = beforeBpm > 0 ? std::abs(beforeBpm - t.label) / t.label * 100 : 100;
        tempoOk += err <= 4 ? 1 : 0;
        tempoOkBefore += errBefore <= 4 ? 1 : 0;
        if (t.trackersAgree && err > 4 && Octave(j.bpm, t.label)) ++octaveOnAgreed;
        if (t.trackersAgree && errBefore > 4 && beforeBpm > 0 && Octave(beforeBpm, t.label)) ++octaveBefore;
        char shareOn[64], shareChance[64];
        std::snprintf(shareOn, sizeof shareOn, "%3.0f %3.0f %3.0f %3.0f", j.onOnset[0] * 100,
                      j.onOnset[1] * 100, j.onOnset[2] * 100, j.onOnset[3] * 100);
        std::snprintf(shareChance, sizeof shareChance, "%3.0f %3.0f %3.0f %3.0f", j.chance[0] * 100,
                      j.chance[1] * 100, j.chance[2] * 100, j.chance[3] * 100);
        for (int d = 0; d < 4; ++d) {
            inBand[d] += j.perMinute[d] >= kBand[d][0] && j.perMinute[d] <= kBand[d][1] ? 1 : 0;
            if (b != before.end()) {
                const double was = std::atof(b->second[2 + static_cast<size_t>(d)].c_str());
                inBandBefore[d] += was >= kBand[d][0] && was <= kBand[d][1] ? 1 : 0;
            }
            onSum += j.onOnset[d];
            chanceSum += j.chance[d];
            ++shares;
        }
        loudWorst = std::max(loudWorst, std::abs(static_cast<double>(j.lufs) - GunSongImport::kTargetLufs));
        char stars[16];
        std::snprintf(stars, sizeof stars, "%d %d %d %d", j.stars[0], j.stars[1], j.stars[2], j.stars[3]);
        for (int s : j.stars) threeStars += s == 3 ? 1 : 0;
        std::printf(
            "%-22s %6.1f | %6.1f %6.1f %6.1f %5.1f | %6.1f %5.1f | %5.0f %5.0f %5.0f %5.0f | %-23s | %-23s | "
            "%-7s | %5.1f %4.1f%s\n",
            t.id.c_str(), t.label, j.bpm, j.qm, j.aubio, err, beforeBpm, errBefore, j.perMinute[0],
            j.perMinute[1], j.perMinute[2], j.perMinute[3], shareOn, shareChance, stars, j.lufs, j.took,
            j.limited ? " limited" : "");
    }
    std::printf(
        "\ntempo within 4 %% of the label: %d of %d (before: %d); doubled, halved or another octave "
        "where the labelling trackers agree: %d (before: %d)\n",
        tempoOk, judged, tempoOkBefore, octaveOnAgreed, octaveBefore);
    for (int d = 0; d < 4; ++d)
        std::printf("difficulty %d: blocks a minute within %.0f-%.0f on %d of %d tracks (before: %d)\n",
                    d + 1, kBand[d][0], kBand[d][1], inBand[d], judged, inBandBefore[d]);
    if (shares)
        std::printf(
            "blocks within 50 ms of an aubioonset onset: %.0f %% (chance, the maps shifted: %.0f %%)\n",
            onSum / shares * 100, chanceSum / shares * 100);
    std::printf("loudness as the game plays them: at most %.2f LU from %.0f LUFS\n", loudWorst,
                GunSongImport::kTargetLufs);
    std::printf("the autoplay bot's 3 stars: %d of %d maps\n", threeStars, judged * 4);
    Memory(tracks, unpacked, before);
    if (!quick) Stability(tracks, unpacked, unpacked);
    return missing == static_cast<int>(tracks.size()) ? 1 : 0;
}
