// Songs for audio tests, rendered by our own synthesiser and cached under the build tree so the
// test processes of one build share one rendering per score. Header-only: test folders that use
// it link shooter_synth (their link.cmake says so). Main thread of the test.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>
#include <functional>
#include <string>

#include "tests/support/Harness.h"
#include "tools/synth/BeatMap.h"
#include "tools/synth/Encode.h"
#include "tools/synth/Score.h"
#include "tools/synth/Synth.h"

namespace testing_support {

struct RenderedSong {
    std::filesystem::path mp3, wav, notes;
};

// Renders `scoreText` once per synthesiser build to MP3, WAV and beat map.
inline RenderedSong RenderScoreCached(const std::string& scoreText) {
    const auto dir = BuildDir() / "test-audio";
    std::filesystem::create_directories(dir);
    // Keyed by the score and by the synthesiser build, so a change to either renders afresh.
    std::error_code ec;
    const auto built = std::filesystem::last_write_time(BuildDir() / "bin/shooter-synth", ec);
    const std::string key = std::to_string(std::hash<std::string>{}(
        scoreText + "@" + std::to_string(ec ? 0 : built.time_since_epoch().count())));
    RenderedSong out{dir / (key + ".mp3"), dir / (key + ".wav"), dir / (key + ".json")};
    if (std::filesystem::exists(out.notes)) return out;
    const synth::Score score = synth::ParseScore(scoreText);
    const synth::Song song = synth::Render(score);
    // Other test processes may render the same score at once: each writes its own file and
    // renames it into place, so readers never see half a file.
    auto put = [](const std::filesystem::path& to, const std::vector<uint8_t>& bytes) {
        const auto tmp = to.string() + "." + std::to_string(getpid());
        synth::WriteFileBytes(tmp, bytes);
        std::filesystem::rename(tmp, to);
    };
    put(out.wav, synth::EncodeWav(song.pcm, 2));
    put(out.mp3, synth::EncodeMp3(song.pcm));
    const std::string json = synth::BeatMapJson(synth::BuildBeatMap(score, song));
    put(out.notes, std::vector<uint8_t>(json.begin(), json.end()));
    return out;
}

inline std::string SongScore(int id) {
    return ReadFile(SourceDir() / "assets/content/songs" / (std::to_string(id) + ".score"));
}

// A short, cheap score for tests that need real music but not a whole song.
inline std::string ShortScore(double seconds) {
    return "bpm 120\nlength " + std::to_string(seconds) +
           "\nkey A minor\ndifficulty 2\nseed 5\n"
           "drums beat kick=x.......x.x..... snare=....x.......x... hat=x.x.x.x.x.x.x.x.\n"
           "bass pulse x.x.x.x.x.x.x.x.\nlead tune x-x-x---x-x-x---\n"
           "section a 4 chords=1,6,3,7 drums=beat bass=pulse lead=tune\n";
}

// Songs for judging the importer against the truth of their scores: a tempo, a swing and a
// density (0 sparse: quarter-note hats, 1: eighths, 2: sixteenths and busier drums), with an intro,
// verses, a louder gold chorus and a quiet break of held notes, so every kind of block has music
// to stand on.
struct ImportSong {
    double bpm = 120;
    double swing = 0;
    int density = 1;
    double seconds = 40;
    unsigned seed = 3;
};

inline std::string ImportScore(const ImportSong& s) {
    static const char* const kHats[] = {"x...x...x...x...", "x.x.x.x.x.x.x.x.", "xxx.xxx.xxx.xxx."};
    static const char* const kKicks[] = {"x.......x.......", "x.......x.x.....", "x...x...x.x.x..."};
    const int d = std::clamp(s.density, 0, 2);
    return "bpm " + std::to_string(s.bpm) + "\nlength " + std::to_string(s.seconds) +
           "\nkey D minor\ndifficulty 2\nseed " + std::to_string(s.seed) + "\nswing " + std::to_string(s.swing) +
           "\ndrums soft kick=x.......x....... snare=................ hat=x.......x......." +
           "\ndrums beat kick=" + kKicks[d] + " snare=....x.......x... hat=" + kHats[d] +
           "\nbass pulse x.x.x.x.x.x.x.x.\nbass roll x-x-x.xxx-x-x.x." +
           "\nlead verse x-x-x---x-x-x---\nlead chorus x-xx-x-xx-x-x---" +
           "\nlead hold x-------x-------x---------------" +
           "\nsection intro 2 chords=1,6 drums=soft bass=pulse" +
           "\nsection verse 4 chords=1,6,3,7 drums=beat bass=pulse lead=verse" +
           "\nsection chorus 4 chords=6,7,1,1 drums=beat bass=roll lead=chorus gold" +
           "\nsection break 2 chords=6,7 drums=soft lead=hold\n";
}

// One-to-one matches of `found` to `truth` within `window` seconds, in time order.
inline size_t MatchWithin(const std::vector<double>& found, const std::vector<double>& truth, double window) {
    size_t matched = 0, j = 0;
    for (double t : truth) {
        while (j < found.size() && found[j] < t - window) ++j;
        if (j < found.size() && std::abs(found[j] - t) <= window) {
            ++matched;
            ++j;
        }
    }
    return matched;
}

// The F-measure of `found` against `truth`: both precise and complete scores 1.
inline double FMeasure(const std::vector<double>& found, const std::vector<double>& truth, double window) {
    if (found.empty() || truth.empty()) return 0;
    const double m = static_cast<double>(MatchWithin(found, truth, window));
    const double precision = m / static_cast<double>(found.size()), recall = m / static_cast<double>(truth.size());
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

}  // namespace testing_support
