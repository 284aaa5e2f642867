// A durable outbox of records waiting to be posted: each Append is one committed SQLite write
// (WAL, prepared statement) before it returns, so a record survives the process being killed
// the moment after. Records leave only through Remove, once their receiver has acknowledged them.
// The outbox holds at most `maxRecords`; past that the oldest are trimmed (and counted).
// Records the receiver refuses for good are parked beside the queue (kept, with the reason, so
// they can be offered again later, looked at, or queued again once the receiver is mended).
// Opening costs the same for a queue of a million records as for an empty one: the full integrity
// check, the trims and the shrinking of a drained file run on a housekeeping thread of the outbox
// with its own connection, in small steps (each a short write lock), never inside a call.
// Owned by the uploader that drains it. Every call from one thread, the owner's.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

class HttpOutbox {
public:
    struct Record {
        int64_t id = 0;  // increasing, never reused within one file
        std::string body;
    };

    // Opens or creates the file; ":memory:" gives an outbox that lives only in memory (no
    // housekeeping thread). A file whose header or schema is damaged is set aside (kept, dated)
    // and a new one starts. Throws std::runtime_error when the file cannot be opened at all.
    static std::unique_ptr<HttpOutbox> Open(const std::filesystem::path& file, size_t maxRecords);
    ~HttpOutbox();

    // Returns the new record's id. Throws std::runtime_error when the disk refuses the write
    // (full, failing): nothing was stored then.
    int64_t Append(std::string_view body);
    // The oldest `count` records, oldest first, skipping ids up to `after` and those past the
    // bound that the housekeeping thread is about to trim.
    std::vector<Record> Oldest(size_t count, int64_t after = 0);
    // Throws std::runtime_error when the disk refuses the write; nothing was removed then.
    void Remove(const std::vector<int64_t>& ids);
    // Records queued, exact while the queue's ids run without gaps (as the uploader leaves them);
    // a file from an older version with gaps reads high until it drains. Cheap.
    size_t Count() const;
    // Counted by SQLite, for tools and tests.
    size_t CountExactly();
    // Records the housekeeping thread trimmed past the bound since the last call.
    size_t TakeTrimmed();
    // The damage the background check found since the last call ("" when none): the file
    // should be replaced (the owner reopens it, which sets it aside).
    std::string TakeDamage();

    struct ParkedRecord {
        int64_t id = 0;  // the id it had in the queue, kept so a receiver still sees one sequence
        std::string body;
        std::string reason;
        int64_t parkedAtMillis = 0;  // Unix time
    };
    // Moves the records out of the queue into the parked table in one commit. The parked table
    // keeps at most `maxRecords` too; `evicted` receives how many of its oldest made room.
    void Park(const std::vector<int64_t>& ids, std::string_view reason, int64_t nowMillis,
              size_t* evicted = nullptr);
    std::vector<ParkedRecord> Parked(size_t count);
    size_t ParkedCount();
    // Deletes parked records (delivered at last, or given up on).
    void RemoveParked(const std::vector<int64_t>& ids);
    // Deletes the parked records parked before `beforeMillis`; returns how many went.
    size_t DropParkedBefore(int64_t beforeMillis);
    // Puts every parked record back in the queue under its old id (so in its old place); returns
    // how many moved.
    size_t Unpark();

    // A small key → text table beside the records (the install's device id lives there).
    std::string Meta(std::string_view key);
    void SetMeta(std::string_view key, std::string_view value);

    // Waits (wall time) until the housekeeping thread has nothing left to do; for tools, tests and
    // benches. False when `seconds` ran out first.
    bool WaitHousekeeping(double seconds);
    // The file's bytes on disk with its log beside it.
    uintmax_t FileBytes() const;

private:
    struct Impl;
    struct Housekeeper;
    explicit HttpOutbox(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
