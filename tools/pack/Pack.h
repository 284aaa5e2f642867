// The content pipeline: assets/content (tables, scores or ready song/beat-map pairs) and
// assets/settings.json become the packaged tree (what ships beside the game) and the server tree
// (what the content server holds). Run by shooter-pack; single-threaded.
#pragma once
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace pack {

struct Options {
    std::filesystem::path assets;   // holds settings.json and content/
    std::filesystem::path out;      // build/<preset>: packaged/, server/, pack-cache/
    std::filesystem::path synth;    // the synthesiser; empty = beside this tool
    std::set<std::string> packagedSongs{"1008", "1", "2"};
    // A ready MP3 without a beat map gets one made from its audio (at the song table's
    // difficulty) instead of being refused.
    bool beatmapFromAudio = false;
    std::function<void(const std::string&)> progress;  // one line per step
};

struct Result {
    int tables = 0;
    int songs = 0;
    int rendered = 0;  // scores rendered this run (the rest came from the cache)
    std::string cipherKey;
};

// Throws std::runtime_error with a message naming the offending file (and row and field, for a
// beat map or a song table row): every beat map must pass CheckBeatMap, every song row must name
// audio and a beat map that exist, and the audio must decode.
Result Run(const Options& options);

}  // namespace pack
