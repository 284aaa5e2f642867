// Songs for audio tests, rendered by our own synthesiser and cached under the build tree so the
// test processes of one build share one rendering per score. Header-only: test folders that use
// it link shooter_synth (their link.cmake says so). Main thread of the test.
#pragma once
#include <unistd.h>

#include <filesystem>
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

}  // namespace testing_support
