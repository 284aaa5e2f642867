// One sound file made into a song of the player's own: checked (there, a file, readable, sound,
// whole, neither too short nor too long nor silent), its title and artist taken from its tags,
// recognised when the same recording is already among the player's songs, brought to the game's
// loudness (behind a true-peak limiter when a quiet song needs more than its peaks allow), kept
// as MP3 (a file of another kind, or a limited one, is encoded), analysed
// (engine/audio/analysis) and its beat map made (GunBeatMapMaker) and checked like shipped
// content (CheckBeatMap). The sound streams through in pieces, so a long song never sits in
// memory decoded. Prepare does the work and changes nothing, so a bad file leaves no trace;
// storing the result is GunMySongs::Add. Prepare runs on any thread (the game runs it on a
// worker, the command line on its own).
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/analysis/AudioAnalysis.h"
#include "game/song/GunMySongs.h"

enum class ImportProblem {
    None,
    NotFound,    // no such file
    NotAFile,    // a directory, a device
    Unreadable,  // there, but may not or cannot be read
    NotAudio,    // no sound in it that can be decoded
    Damaged,
    Silent,
    TooShort,
    TooLong,
    NoBeat,
    Duplicate,  // the same recording is already a song of the player's
    NotSaved,
    Cancelled
};

// A song already kept, as the importer compares a new one with it. The same recording at another
// difficulty is another song (a player may keep both); at the same difficulty it is the same one.
struct KnownSong {
    int id = 0;
    std::string title;
    std::string fingerprint;
    double duration = 0;
    int difficulty = 2;
};

struct ImportRequest {
    std::filesystem::path file;
    int difficulty = 2;         // 1..4
    std::string title, artist;  // empty: from the file's tags, else its name
    bool plainBeat = false;     // map the energy peaks, for a song without a beat the player still wants
    bool replace = false;       // the same recording kept already is replaced, not refused
    std::vector<KnownSong> known;
};

struct PreparedSong {
    MySong song;
    std::vector<uint8_t> mp3;
    std::string beatMap;
    int blocks = 0;
    int replaces = 0;          // the id of the song this one replaces (ImportRequest::replace), else 0
    bool limited = false;      // the sound was brought up behind the limiter and encoded anew
    float loudnessLufs = -70;  // of the sound as the game will play it (the stored gain applied)
    engine::analysis::Analysis analysis;  // what the map was made from (the bench reads it)
};

struct ImportOutcome {
    ImportProblem problem = ImportProblem::None;
    std::string detail;   // for the log and the command line
    int duplicateOf = 0;  // ImportProblem::Duplicate: the song already kept
};

class GunSongImport {
public:
    static constexpr double kShortest = 10, kLongest = 15 * 60;  // seconds
    static constexpr size_t kLongestTag = 200;                   // bytes of a title or an artist
    static constexpr float kTargetLufs = -14, kCeilingDb = -1;   // loudness, and peaks (dBTP)

    static ImportOutcome Prepare(const ImportRequest& request, PreparedSong& out,
                                 const std::function<void(float)>& progress = {},
                                 const std::atomic<bool>* cancel = nullptr);
    // Prepare, then keep it: what the command-line importer does. `song` is the stored song.
    static ImportOutcome Import(const ImportRequest& request, MySong& song,
                                const std::function<void(float)>& progress = {});

    // The songs kept now, as Prepare compares a new one with them.
    static std::vector<KnownSong> Known();
    // A prepared song held against `known` again (the list may have grown since Prepare began):
    // Duplicate, or None with `prepared.replaces` set as the request asks.
    static ImportOutcome CheckSame(const ImportRequest& request, PreparedSong& prepared,
                                   const std::vector<KnownSong>& known);

    // The text key the game shows for a problem, and its English text for the command line.
    static const char* ProblemKey(ImportProblem problem);
    static const char* ProblemText(ImportProblem problem);
};
