// The player's own songs ("My songs"): sound files imported from outside with the beat map made
// from their audio, kept as MP3 in the data directory (mysongs/: <id>.mp3, <id>.json and index.json) so
// they survive restarts until the player removes them. Published to the song table (free to
// play, ids from kFirstId up, never reused) and to the resource facade (their files are read from
// the folder). Process-wide; main thread only, except Add and the reading functions of a store
// the caller opened for itself (the command-line importer).
#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/table/SongData.h"

struct MySong {
    int id = 0;
    std::string title, artist;
    std::string source;  // the file's name as it was imported
    int difficulty = 2;  // 1..4
    float gainDb = 0;    // brings the song to the game's loudness
    double bpm = 0;      // 0: no beat was found, the map follows the energy peaks
    double duration = 0;
    float previewStart = 0, previewEnd = 15;
    std::string fingerprint;  // of its first two minutes (engine/audio/analysis/Fingerprint.h)
    std::string format;       // the kind of file it came from ("mp3", "ogg", "flac", ...)
};

class GunMySongs {
public:
    static constexpr int kFirstId = 1000001;
    static constexpr const char* kFolder = "mysongs";

    // Reads the list kept under `dataDir`. An entry whose files are gone is dropped (and said so
    // in the log); a missing or unreadable list is an empty one.
    static void Open(const std::filesystem::path& dataDir);
    static const std::vector<MySong>& Songs();
    static const MySong* Find(int id);
    static bool IsMySong(int id) { return id >= kFirstId; }
    // The song's picture in "Atlas/songIcon": the shipped songs have their own, every song of
    // the player's shares "mysong".
    static std::string IconSprite(int id) { return IsMySong(id) ? "mysong" : std::to_string(id); }
    static std::filesystem::path Folder();

    // Keeps a new song: its audio and beat map first, then the list, each written whole and
    // flushed before it replaces anything, so a crash leaves the song either there or not.
    // `song.id` is given here, or is `replaces` (a kept song whose files and entry this one takes
    // over, the player's progress in it kept). The data directory's folder is made only now.
    // Nothing changes and `error` says why when a write fails.
    static std::optional<MySong> Add(MySong song, std::span<const uint8_t> mp3, const std::string& beatMap,
                                     std::string& error, int replaces = 0);
    // Forgets the song with its files and the player's progress in it (in the current settings
    // store). False when no such song.
    static bool Remove(int id);

    // Shows the songs to the song table and the resource facade as they are now; the game calls
    // it once the tables are loaded and after every Add and Remove.
    static void Publish();
    static SongData ToSongData(const MySong& song);
};
