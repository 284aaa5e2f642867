// The persistent key → value store behind the player's profile: int, float and string values
// under string keys, in an SQLite file (WAL journal, synchronous NORMAL). Every set is read back at
// once by the next get; a set outside a transaction is one autocommit write, safe from a kill the
// moment it returns; a transaction puts all its sets in one commit, so a grant that touches several
// keys is whole or absent after any crash. A committed grant is synced to the disk (safe from a
// power cut too) by the worker right after, never on the frame.
// A write the disk refuses (full, failing, locked) keeps its value in memory, where gets still see
// it; it is tried again once a second by the frame and at close, together with everything set
// since, in one commit. Opening checks the file first: a damaged one is set aside under a dated
// name and the newest good copy (taken at quiet moments by a worker thread with SQLite's online
// backup, two generations) takes its place, or a new profile starts when there is none.
// WAL checkpoints and good copies run on that worker with its own connection, never inside a set,
// so a set never stalls a frame. A get of a key stored with another type answers the fallback.
// `Current()` is the store the game uses; the app opens it in the data directory. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/store/SqliteFile.h"

namespace engine {

class SettingsStore {
public:
    // Everything set while one lives reaches the file in one commit when the outermost one ends, or
    // not at all: an exception leaving its scope, or Rollback(), drops its sets. Gets made meanwhile
    // see its sets. Transactions nest (an inner one joins the outer) and must end in reverse order
    // of their start; the store must outlive them.
    class Transaction {
    public:
        explicit Transaction(SettingsStore& store = SettingsStore::Current());
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Rollback();

    private:
        SettingsStore& store_;
        int uncaught_;
        size_t depth_;
        bool ended_ = false;
    };

    // What the player should be told about: writes the disk refused, the same saved after all, or a
    // file found damaged while in use (it is mended at the next start).
    enum class Notice { WritesFailing, WritesSaved, Damaged };
    using NoticeListener = std::function<void(Notice notice, const SettingsStore& store)>;

    // Checks and mends the file, then opens (creating if needed) the store. Throws
    // std::runtime_error naming the file when it cannot.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);
    // A store that lives only in memory, for tests that ask for one.
    static std::unique_ptr<SettingsStore> OpenInMemory();
    ~SettingsStore();

    // The process-wide store. Until one is installed a fresh in-memory store serves (and says so in
    // the log), so nothing crashes before the app has set up its data directory.
    static SettingsStore& Current();
    static void SetCurrent(std::unique_ptr<SettingsStore> store);
    // One listener for the process; called on the main thread, from inside the set that failed.
    static void SetNoticeListener(NoticeListener listener);

    int GetInt(std::string_view key, int fallback = 0);
    float GetFloat(std::string_view key, float fallback = 0);
    std::string GetString(std::string_view key, std::string_view fallback = {});
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);

    // What opening found and did about the file.
    const store::Recovery& recovery() const;
    // Values the disk has not taken yet (they live in memory until it does).
    size_t unsavedCount() const;
    // Tries the unsaved values now; true when none is left.
    bool SaveNow();
    // Asks the worker for a good copy of the file (a quiet moment: after a result, at start-up).
    void KeepGoodCopy();
    // Waits up to `timeout` of wall time for the worker's queued checkpoint and copy; true when done.
    bool WaitForWorker(std::chrono::milliseconds timeout);

    // Copies the write-ahead log into the database now (a quiet moment, such as between songs).
    void Checkpoint();
    const std::filesystem::path& file() const;

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
