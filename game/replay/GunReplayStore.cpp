/*
 * Files finished runs on disk and finds them again. Keep drives the rest: it reads the song's
 * best, chooses between the best slot and the recent directory, saves, remembers the file for
 * Newest and trims the recent runs. The root and the newest file are the shared state, and a
 * static reset clears both. SetRoot has to come first, as Keep fails and the lookups come back
 * empty without it.
 */
#include "game/replay/GunReplayStore.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& RootSlot() {
    static std::optional<fs::path> root;
    return root;
}
// The file written last by this run, best or recent.
std::optional<fs::path>& NewestSlot() {
    static std::optional<fs::path> newest;
    return newest;
}
[[maybe_unused]] const bool kReset = engine::OnStaticReset([] {
    RootSlot().reset();
    NewestSlot().reset();
});

fs::path RecentDir() {
    return GunReplayStore::Root() / "recent";
}

// A name that sorts by time: the recording's seconds, then a counter for runs of one second.
fs::path RecentName(const GunReplay& r) {
    const fs::path dir = RecentDir();
    for (int n = 0;; ++n) {
        char name[64];
        // Zero padding makes text order match time order. The second run of song 42 recorded at
        // second 1700000000 becomes 001700000000-001-42.shrp; the counter rises until a free name
        // is found.
        std::snprintf(name, sizeof name, "%012lld-%03d-%d.shrp", static_cast<long long>(r.recordedAt), n,
                      r.songId);
        fs::path file = dir / name;
        std::error_code ec;
        if (!fs::exists(file, ec)) return file;
    }
}

void TrimRecent() {
    std::vector<fs::path> files = GunReplayStore::Recent();
    std::error_code ec;
    // Relies on Recent listing the newest first: with 22 files, indices 20 and 21 are the oldest
    // and go. A file that cannot be removed is tried again after the next kept run.
    for (size_t i = GunReplayStore::kRecent; i < files.size(); ++i) fs::remove(files[i], ec);
}

}  // namespace

void GunReplayStore::SetRoot(const fs::path& dataDir) {
    RootSlot() = dataDir / "replays";
}

bool GunReplayStore::HasRoot() {
    return RootSlot().has_value();
}

fs::path GunReplayStore::Root() {
    // Empty when unset, which would make the paths built on it relative to the working directory,
    // so check HasRoot before using them.
    return RootSlot().value_or(fs::path());
}

fs::path GunReplayStore::BestFile(int songId) {
    return Root() / ("best-" + std::to_string(songId) + ".shrp");
}

bool GunReplayStore::HasBest(int songId) {
    std::error_code ec;
    return HasRoot() && fs::exists(BestFile(songId), ec);
}

std::optional<GunReplay> GunReplayStore::Best(int songId) {
    if (!HasRoot()) return std::nullopt;
    std::error_code ec;
    if (!fs::exists(BestFile(songId), ec)) return std::nullopt;
    std::string error;
    auto best = GunReplay::Load(BestFile(songId), &error);
    if (!best)
        engine::Log::Warning("replays: the best run of song " + std::to_string(songId) +
                             " does not read: " + error);
    return best;
}

std::vector<fs::path> GunReplayStore::Recent() {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!HasRoot() || !fs::is_directory(RecentDir(), ec)) return files;
    for (const auto& entry : fs::directory_iterator(RecentDir(), ec))
        if (entry.path().extension() == ".shrp") files.push_back(entry.path());
    // Descending names give the newest first, thanks to the padded seconds that RecentName puts at
    // the front.
    std::sort(files.begin(), files.end(), std::greater<>());
    return files;
}

std::optional<fs::path> GunReplayStore::Newest() {
    std::error_code ec;
    // The remembered file may have been trimmed or deleted since it was written, so it is used
    // only while it still exists.
    if (NewestSlot() && fs::exists(*NewestSlot(), ec)) return NewestSlot();
    const auto recent = Recent();
    if (!recent.empty()) return recent.front();
    return std::nullopt;
}

bool GunReplayStore::Keep(const GunReplay& replay, std::string* error) {
    if (!HasRoot()) {
        if (error) *error = "no data directory";
        return false;
    }
    std::error_code ec;
    fs::create_directories(RecentDir(), ec);
    const fs::path bestFile = BestFile(replay.songId);
    const std::optional<GunReplay> best = Best(replay.songId);
    // A kept best that no longer reads (another version, damaged) is left alone rather than
    // overwritten: it may be the player's only copy of a good run.
    const bool unreadable = !best && fs::exists(bestFile, ec);
    fs::path target;
    if (!unreadable && (!best || replay.BetterThan(*best))) {
        // The old best has to be moved before Save runs, because Save's final rename would replace
        // it.
        if (best) {
            // The old best becomes one of the recent runs.
            fs::rename(bestFile, RecentName(*best), ec);
            if (ec)
                engine::Log::Warning("replays: the old best of song " + std::to_string(replay.songId) +
                                     " could not be moved: " + ec.message());
        }
        target = bestFile;
    } else {
        target = RecentName(replay);
    }
    if (!replay.Save(target, error)) return false;
    // Reached only after a successful save, so a failed write neither changes the newest run nor
    // costs an old one its place.
    NewestSlot() = target;
    TrimRecent();
    return true;
}
