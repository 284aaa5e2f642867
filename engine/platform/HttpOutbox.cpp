/*
 * Keeps a queue of text records in SQLite, beside a table of parked records and a small key-value
 * table. Open checks the file, creates the tables and prepares the frequent statements; Append
 * then adds at the tail, Oldest reads from the head without removing, and Remove or Park takes
 * records out by id. The queue length is read from the table once and tracked in memory
 * afterwards, so code that changes the outbox table must adjust the count as well.
 */
#include "engine/platform/HttpOutbox.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/store/SqliteFile.h"

namespace engine::platform {

// Open fills this step by step; if it throws halfway, the destructor frees what exists, since
// SQLite accepts null statements and a null connection there.
struct HttpOutbox::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* evict = nullptr;
    size_t count = 0;
    size_t max = 0;
    std::string where;  // the file, for messages

    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Impl() {
        for (sqlite3_stmt* s : {insert, oldest, remove, evict}) sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // sqlite3_errmsg describes the latest call on the connection, so call this before making
    // another one.
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error("event outbox: " + where + ": " + what + ": " +
                                 (db ? sqlite3_errmsg(db) : "?"));
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) Fail(sql);
        return s;
    }
    // For statements whose rows are not needed. The reset comes before the check so that a failed
    // statement can be bound and run again too.
    void Step(sqlite3_stmt* s, const char* what) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what);
    }
    template <class F>
    void InTransaction(F&& body) {
        // IMMEDIATE takes the write lock at once, so a competing writer is met before body has
        // done any work. It stands outside the try because a failed BEGIN leaves nothing to roll
        // back.
        Exec("BEGIN IMMEDIATE");
        try {
            body();
            Exec("COMMIT");
        } catch (...) {
            // Called directly rather than through Exec, whose own exception would replace the one
            // being passed on.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

namespace {
// Statements prepared for one call; the Impl keeps the ones every frame may need.
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;
// The text is fetched before its byte count, as SQLite advises, and the count keeps zero bytes
// inside a body. NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}
}  // namespace

HttpOutbox::HttpOutbox(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpOutbox::~HttpOutbox() = default;

std::unique_ptr<HttpOutbox> HttpOutbox::Open(const std::filesystem::path& file, size_t maxRecords) {
    auto impl = std::make_unique<Impl>();
    // A limit of 0 is raised to 1, so the record just appended has a place.
    impl->max = maxRecords == 0 ? 1 : maxRecords;
    impl->where = file.string();
    if (file != ":memory:") {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        // Events waiting here are worth keeping, but not a damaged file: it is set aside (kept,
        // dated) and the queue starts empty rather than failing every append from now on.
        store::Recovery r;
        try {
            r = store::CheckAndMend(file, {});
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("event outbox: ") + e.what());
        }
        if (r.outcome != store::Recovery::Outcome::Healthy)
            Log::Error("event outbox: " + file.string() + " was damaged (" + r.problem + "); it is kept as " +
                       r.keptAs.string() + " and the queue starts empty");
    }
    // NOMUTEX drops SQLite's own locking of the connection, which is why the outbox must stay on
    // one thread.
    if (sqlite3_open_v2(file.c_str(), &impl->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        impl->Fail("cannot open");
    // A statement that meets another connection's lock retries for up to a second before it fails.
    sqlite3_busy_timeout(impl->db, 1000);
    // WAL with NORMAL sync: a commit is in the log before Append returns, which a killed process
    // cannot undo; only a power cut could take the last few.
    impl->Exec("PRAGMA journal_mode=WAL");
    impl->Exec("PRAGMA synchronous=NORMAL");
    // AUTOINCREMENT keeps the id of a deleted row from being given out again. Without it, a new
    // record could take the id of a parked one and clash with it in Unpark.
    impl->Exec("CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)");
    impl->Exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    impl->Exec(
        "CREATE TABLE IF NOT EXISTS parked(id INTEGER PRIMARY KEY, body TEXT NOT NULL, reason TEXT NOT NULL, "
        "parked_at INTEGER NOT NULL)");
    impl->insert = impl->Prepare("INSERT INTO outbox(body) VALUES(?)");
    impl->oldest = impl->Prepare("SELECT id, body FROM outbox ORDER BY id LIMIT ?");
    impl->remove = impl->Prepare("DELETE FROM outbox WHERE id = ?");
    impl->evict = impl->Prepare("DELETE FROM outbox WHERE id IN (SELECT id FROM outbox ORDER BY id LIMIT ?)");
    sqlite3_stmt* count = impl->Prepare("SELECT COUNT(*) FROM outbox");
    if (sqlite3_step(count) == SQLITE_ROW) impl->count = static_cast<size_t>(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    return std::unique_ptr<HttpOutbox>(new HttpOutbox(std::move(impl)));
}

int64_t HttpOutbox::Append(std::string_view body, size_t* evicted) {
    size_t dropped = 0;
    if (impl_->count >= impl_->max) {
        // Usually 1. After reopening with a smaller limit it can be more: 5 records with a limit
        // of 3 drop 5 - 3 + 1 = 3, leaving 2 and room for the new one.
        dropped = impl_->count - impl_->max + 1;
        sqlite3_bind_int64(impl_->evict, 1, static_cast<sqlite3_int64>(dropped));
        impl_->Step(impl_->evict, "evict");
        impl_->count -= static_cast<size_t>(sqlite3_changes(impl_->db));
    }
    sqlite3_bind_text(impl_->insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    impl_->Step(impl_->insert, "append");
    ++impl_->count;
    if (evicted) *evicted = dropped;
    return sqlite3_last_insert_rowid(impl_->db);
}

std::vector<HttpOutbox::Record> HttpOutbox::Oldest(size_t count) {
    std::vector<Record> out;
    sqlite3_bind_int64(impl_->oldest, 1, static_cast<sqlite3_int64>(count));
    while (sqlite3_step(impl_->oldest) == SQLITE_ROW) {
        Record r;
        r.id = sqlite3_column_int64(impl_->oldest, 0);
        r.body = ColumnText(impl_->oldest, 1);
        out.push_back(std::move(r));
    }
    sqlite3_reset(impl_->oldest);
    return out;
}

void HttpOutbox::Remove(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    size_t removed = 0;
    impl_->InTransaction([&] {
        for (int64_t id : ids) {
            sqlite3_bind_int64(impl_->remove, 1, id);
            impl_->Step(impl_->remove, "remove");
            removed += static_cast<size_t>(sqlite3_changes(impl_->db));
        }
    });
    // Adjusted only after the commit, so a rollback leaves it matching the table. Unknown or
    // repeated ids delete nothing and are not counted: {7, 7} removes one row at most.
    impl_->count -= removed;
}

void HttpOutbox::Park(const std::vector<int64_t>& ids, std::string_view reason, int64_t nowMillis,
                      size_t* evicted) {
    if (evicted) *evicted = 0;
    if (ids.empty()) return;
    // Copies the body inside SQLite; an id that is no longer queued selects no row and parks
    // nothing. Both statements are prepared before the transaction, so a failure here has changed
    // nothing.
    Statement move(impl_->Prepare(
        "INSERT OR REPLACE INTO parked(id, body, reason, parked_at) SELECT id, body, ?, ? FROM outbox WHERE id = ?"));
    // With 12 parked and a limit of 10 the two lowest ids go. With 8 the difference is -2, and max
    // turns it into 0, because SQLite reads a negative LIMIT as no limit and would empty the
    // table.
    Statement trim(impl_->Prepare(
        "DELETE FROM parked WHERE id IN (SELECT id FROM parked ORDER BY id "
        "LIMIT max(0, (SELECT COUNT(*) FROM parked) - ?))"));
    size_t removed = 0;
    impl_->InTransaction([&] {
        for (int64_t id : ids) {
            sqlite3_bind_text(move.get(), 1, reason.data(), static_cast<int>(reason.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(move.get(), 2, nowMillis);
            sqlite3_bind_int64(move.get(), 3, id);
            impl_->Step(move.get(), "park");
            // Copy and delete share one transaction, so a record is never lost between the tables
            // or left in both.
            sqlite3_bind_int64(impl_->remove, 1, id);
            impl_->Step(impl_->remove, "park");
            removed += static_cast<size_t>(sqlite3_changes(impl_->db));
        }
        sqlite3_bind_int64(trim.get(), 1, static_cast<sqlite3_int64>(impl_->max));
        impl_->Step(trim.get(), "trim parked");
        if (evicted) *evicted = static_cast<size_t>(sqlite3_changes(impl_->db));
    });
    impl_->count -= removed;
}

std::vector<HttpOutbox::ParkedRecord> HttpOutbox::Parked(size_t count) {
    Statement s(impl_->Prepare("SELECT id, body, reason, parked_at FROM parked ORDER BY id LIMIT ?"));
    // Clamped so that a huge count does not turn negative in the cast.
    sqlite3_bind_int64(s.get(), 1, static_cast<sqlite3_int64>(std::min<size_t>(count, INT64_MAX)));
    std::vector<ParkedRecord> out;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        ParkedRecord r;
        r.id = sqlite3_column_int64(s.get(), 0);
        r.body = ColumnText(s.get(), 1);
        r.reason = ColumnText(s.get(), 2);
        r.parkedAtMillis = sqlite3_column_int64(s.get(), 3);
        out.push_back(std::move(r));
    }
    return out;
}

size_t HttpOutbox::ParkedCount() {
    Statement s(impl_->Prepare("SELECT COUNT(*) FROM parked"));
    return sqlite3_step(s.get()) == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(s.get(), 0)) : 0;
}

size_t HttpOutbox::Unpark() {
    size_t moved = 0;
    impl_->InTransaction([&] {
        // A parked id already present in the queue is skipped and not counted. The limit is not
        // applied here: with a limit of 100, 100 queued and 20 returned, the next Append evicts
        // 21.
        impl_->Exec("INSERT OR IGNORE INTO outbox(id, body) SELECT id, body FROM parked ORDER BY id");
        // Read before the DELETE, which overwrites the change count.
        moved = static_cast<size_t>(sqlite3_changes(impl_->db));
        impl_->Exec("DELETE FROM parked");
    });
    impl_->count += moved;
    return moved;
}

size_t HttpOutbox::Count() const {
    return impl_->count;
}

// A missing key gives an empty string, the same as a stored empty value.
std::string HttpOutbox::Meta(std::string_view key) {
    sqlite3_stmt* s = impl_->Prepare("SELECT value FROM meta WHERE key = ?");
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::string value;
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        value = text ? text : "";
    }
    sqlite3_finalize(s);
    return value;
}

void HttpOutbox::SetMeta(std::string_view key, std::string_view value) {
    sqlite3_stmt* s = impl_->Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    // Freed before the check, because Fail throws.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) impl_->Fail("meta");
}

}  // namespace engine::platform
