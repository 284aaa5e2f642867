// A durable outbox of records waiting to be posted: each Append is one committed SQLite write
// (WAL, prepared statement) before it returns, so a record survives the process being killed
// the moment after. Records leave only through Remove, once their receiver has acknowledged them.
// The outbox holds at most `maxRecords`; past that the oldest are evicted (and counted).
// Records the receiver refuses for good are parked beside the queue (kept, with the reason, so
// a maintainer can look at them and queue them again once the receiver is mended).
// Owned by the uploader that drains it. Main thread only.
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

    // Opens or creates the file; ":memory:" gives an outbox that lives only in memory.
    // Throws std::runtime_error when the file cannot be opened.
    static std::unique_ptr<HttpOutbox> Open(const std::filesystem::path& file, size_t maxRecords);
    ~HttpOutbox();

    // Returns the new record's id; `evicted` receives how many old records made room for it.
    int64_t Append(std::string_view body, size_t* evicted = nullptr);
    // The oldest `count` records, oldest first.
    std::vector<Record> Oldest(size_t count);
    void Remove(const std::vector<int64_t>& ids);
    size_t Count() const;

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
    // Puts every parked record back in the queue under its old id (so in its old place); returns
    // how many moved.
    size_t Unpark();

    // A small key → text table beside the records (the install's device id lives there).
    std::string Meta(std::string_view key);
    void SetMeta(std::string_view key, std::string_view value);

private:
    struct Impl;
    explicit HttpOutbox(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
