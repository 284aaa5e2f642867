// Imports the sound files a player drops on the window, one after the other on a worker thread,
// and keeps what the "My songs" header shows: the file being imported and how far it is, and the
// outcome of the last one (with the offer of a plain-beat map for a song without a beat, and of
// replacing the song kept already when the same recording comes again). A new
// song is stored and published on the main thread, a tip says how it went, and "MySongsChanged"
// tells the song list. Process-wide; main thread only (the worker touches only its own job).
#pragma once
#include <filesystem>
#include <string>

class GunSongImporter {
public:
    struct Status {
        bool busy = false;
        std::string file;             // being imported
        float progress = 0;           // 0..1
        int queued = 0;               // waiting after it
        std::string lastKey;          // text key of the last outcome ("Song added", "Import no beat", ...)
        std::string lastFile;         // the file it was about
        bool offerPlainBeat = false;  // the last file had no beat: a plain-beat map can be made
        bool offerReplace = false;    // the last file is a song kept already: it can replace it
    };

    static constexpr int kDifficulty = 2;  // what a dropped file is mapped at

    static void Enqueue(const std::filesystem::path& file, bool plainBeat = false, bool replace = false);
    // Imports the last file again, mapped on its energy peaks.
    static void AcceptPlainBeat();
    // Imports the last file again in the place of the song it is the same recording as.
    static void AcceptReplace();
    static Status Current();
    // Gives up the running import and forgets the queue (the app at exit, tests).
    static void Reset();
};
