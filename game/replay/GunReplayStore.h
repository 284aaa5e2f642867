// The replays kept in the data directory: "replays/best-<song>.shrp", the best run of each song,
// and "replays/recent/", the last 20 other runs (the oldest go first). Every finished or
// abandoned play is handed here; a run better than the song's best takes its place and the old
// best joins the recent ones. A file that cannot be read (damaged, of another version) is treated
// as absent and left where it is. Static; main thread only.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/replay/GunReplay.h"

class GunReplayStore {
public:
    static constexpr size_t kRecent = 20;

    // Where the replays live: `<dataDir>/replays`. Until set nothing is kept.
    static void SetRoot(const std::filesystem::path& dataDir);
    static bool HasRoot();
    static std::filesystem::path Root();

    // Keeps the run: as the song's best when it is better than the kept best (or there is none),
    // else among the recent ones. False (and the reason) when it could not be written.
    static bool Keep(const GunReplay& replay, std::string* error = nullptr);
    static std::filesystem::path BestFile(int songId);
    // Whether a best run of the song is kept (without reading it: a song list asks for every row).
    static bool HasBest(int songId);
    // The song's best run, when one is kept and reads.
    static std::optional<GunReplay> Best(int songId);
    // The recent runs' files, newest first.
    static std::vector<std::filesystem::path> Recent();
    // The newest kept run of any kind (the one a result screen's "Watch" plays).
    static std::optional<std::filesystem::path> Newest();
};
