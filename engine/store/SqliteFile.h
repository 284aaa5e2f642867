// Keeping an SQLite file usable across kills, bad disks and damage: the quick integrity check, a
// good copy taken with SQLite's online backup in small steps, and the mending of a damaged file
// before anyone opens it (moved aside under a dated name and kept, the newest good copy checked
// and put in its place). Free functions; any thread, but a file is mended only while nobody has it open.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace engine::store {

struct Recovery {
    enum class Outcome { Healthy, Restored, StartedFresh };
    Outcome outcome = Outcome::Healthy;
    std::string problem;                 // what the check found wrong
    std::filesystem::path keptAs;        // where the damaged file now lies
    std::filesystem::path restoredFrom;  // the good copy put in its place (Restored only)
};

// "" when SQLite finds `file` sound; otherwise what it found wrong. A file that cannot be opened at
// all for reasons other than damage (missing, no permission, locked) counts as sound here: opening
// it for real then reports that clearly.
std::string QuickCheck(const std::filesystem::path& file);

// Checks `file` and mends it when damaged. `copies` are the good copies, newest first; each is
// checked again before it is used. An empty file with good copies beside it counts as damaged (a
// profile that had content never shrinks to nothing). Throws std::runtime_error naming the file
// when a damaged file cannot be moved aside.
Recovery CheckAndMend(const std::filesystem::path& file, const std::vector<std::filesystem::path>& copies);

// The two generations of good copies kept beside `file`, newest first.
std::vector<std::filesystem::path> GoodCopies(const std::filesystem::path& file);

// How much a good copy may cost: it is copied `pagesPerStep` pages at a time with `pause` between
// steps (other connections write on meanwhile), abandoned after `time`, and skipped for files
// larger than `maxBytes`.
struct CopyBudget {
    int pagesPerStep = 64;
    std::chrono::milliseconds pause{2};
    std::chrono::milliseconds time{5000};
    int64_t maxBytes = int64_t{64} << 20;
};

// Copies the database open on `source` into a new good copy of `file`, checks it, and rotates it in
// as the newest generation (the older one moves to the second place, the oldest goes). `sourceMutex`
// is held around each step when the connection is shared. False with `why` when no copy was made.
bool KeepGoodCopy(sqlite3* source, std::mutex* sourceMutex, const std::filesystem::path& file,
                  const CopyBudget& budget, std::string* why);

}  // namespace engine::store
