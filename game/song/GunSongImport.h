// One MP3 file made into a song of the player's own: read, decoded (engine/audio), checked, its
// title and artist taken from its tags, analysed (engine/audio/analysis), its beat map made
// (GunBeatMapMaker) and checked like shipped content (CheckBeatMap). Prepare does the work and
// changes nothing, so a bad file leaves no trace; storing the result is GunMySongs::Add.
// Prepare runs on any thread (the game runs it on a worker, the command line on its own).
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/song/GunMySongs.h"

enum class ImportProblem { None, NotMp3, Damaged, Silent, TooShort, TooLong, NoBeat, NotSaved, Cancelled };

struct ImportRequest {
    std::filesystem::path file;
    int difficulty = 2;         // 1..4
    std::string title, artist;  // empty: from the file's tags, else its name
    bool plainBeat = false;     // map the energy peaks, for a song without a beat the player still wants
};

struct PreparedSong {
    MySong song;
    std::vector<uint8_t> mp3;
    std::string beatMap;
    int blocks = 0;
};

struct ImportOutcome {
    ImportProblem problem = ImportProblem::None;
    std::string detail;  // for the log and the command line
};

class GunSongImport {
public:
    static constexpr double kShortest = 10, kLongest = 15 * 60;  // seconds

    static ImportOutcome Prepare(const ImportRequest& request, PreparedSong& out,
                                 const std::function<void(float)>& progress = {},
                                 const std::atomic<bool>* cancel = nullptr);
    // Prepare, then keep it: what the command-line importer does. `song` is the stored song.
    static ImportOutcome Import(const ImportRequest& request, MySong& song,
                                const std::function<void(float)>& progress = {});

    // The text key the game shows for a problem, and its English text for the command line.
    static const char* ProblemKey(ImportProblem problem);
    static const char* ProblemText(ImportProblem problem);
};
