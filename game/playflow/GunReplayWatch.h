// Watching a kept run: checks the replay against the game's song before anything loads, then
// enters the song as a play does with the replay pending; the loading screen checks its beat map
// once it is read and refuses a changed one with the reason (a tip for the player, the log and
// GameLoadLayer::s_lastFailure for a command-line run). Static; main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct GunReplay;

class GunReplayWatch {
public:
    // Starts watching `replay`; false with the reason (also shown as a tip) when its song is
    // gone or changed, or a play is already loading or running.
    static bool Watch(std::shared_ptr<const GunReplay> replay, std::string* why = nullptr);
    // Loads and watches the file; false with the reason when it does not read or cannot be watched.
    static bool WatchFile(const std::filesystem::path& file, std::string* why = nullptr);
};
