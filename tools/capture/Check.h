// The capture check: plays songs with the real game binary, windowless (SDL's dummy video
// driver) and with SDL's disk audio driver writing the mixed stream to a file, then measures in
// that stream where every shot sounds against the song moment it belongs to (Analysis.h). The
// songs' audio and beat maps come from the build's pack (its cache of rendered scores, or the
// MP3 and beat map committed for a recording). Used by shooter-capture and bench_capture; main
// thread.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/Analysis.h"

namespace capture {

struct CheckOptions {
    std::filesystem::path build;    // a build tree with bin/, packaged/, server/ and Resources/
    std::filesystem::path assets;   // the content sources: songs, tables
    std::filesystem::path shooter;  // the game binary (default build/bin/shooter)
    std::filesystem::path work;     // where profiles, logs and captures go (default: a temp dir)
    std::vector<int> songs{1, 2};
    std::string gun = "6006_handgun1";  // the shot of a fresh profile's gun
    bool keep = false;                  // keep the work directory
    int offsetMs = 0;                   // the player's audio offset the profile plays with
};

struct SongReport {
    int song = 0;
    std::string failure;  // empty when the song was played and measured
    double seconds = 0;   // of the capture
    Alignment alignment;
    double worstWindow = 1;  // the least any 2 s window of the song is explained by it (1: all)
    ShotFigures shots;
    std::string result;  // the play's result line
    std::string clock;   // what the play's clock did (its "play clock:" log line), when it says
};

// What a song needs for measuring: its decoded audio (the game's own decoder), the moments its
// hits sound at, in song seconds.
struct SongMaterial {
    std::vector<float> mono;
    std::vector<double> moments;
    std::string failure;
};
SongMaterial LoadSong(const CheckOptions& o, int song);

// Measures one capture (interleaved float stereo at 44.1 kHz, as the disk driver writes it).
SongReport Measure(int song, const std::vector<float>& stereo, const SongMaterial& material,
                   const std::vector<float>& shotMono);

// Plays every song of `o` and measures it; progress goes to `log`.
std::vector<SongReport> RunCheck(const CheckOptions& o, std::ostream& log);

// Measures a stream captured before, as the first song of `o`.
std::vector<SongReport> MeasureFile(const CheckOptions& o, const std::filesystem::path& raw);

// Reads a WAV effect as mono at the mixer's rate; empty when it cannot.
std::vector<float> LoadShot(const std::filesystem::path& wav);

}  // namespace capture
