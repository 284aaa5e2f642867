#include "engine/platform/HttpOutbox.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/SqliteFile.h"
#include "engine/store/StoreFaults.h"

namespace engine::platform {

namespace {

// Statements prepared for one call; the Impl keeps the ones every frame may need.
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

bool IsDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// One trim step deletes this many of the oldest records: a few milliseconds of write lock, which
// an Append on the main thread waits out at worst.
constexpr int kTrimStep = 500;
// A drained file is shrunk once it holds more than this in free pages.
constexpr int64_t kShrinkFreeBytes = int64_t{4} << 20;

struct Connection {
    sqlite3* db = nullptr;
    std::string where;

    ~Connection() { sqlite3_close(db); }
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error("event outbox: " + where + ": " + what + ": " +
                                 (db ? sqlite3_errmsg(db) : "?"));
    }
    int ExecRc(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void Exec(const char* sql) {
        if (ExecRc(sql) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql, bool persistent = true) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr) !=
            SQLITE_OK)
            Fail(sql);
        return s;
    }
    int64_t Int(const char* sql, int64_t fallback = 0) {
        Statement s(Prepare(sql, false));
        return sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_type(s.get(), 0) != SQLITE_NULL
                   ? sqlite3_column_int64(s.get(), 0)
                   : fallback;
    }
    void Step(sqlite3_stmt* s, const char* what) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what);
    }
    template <class F>
    void InTransaction(F&& body) {
        Exec("BEGIN IMMEDIATE");
        try {
            body();
            Exec("COMMIT");
        } catch (...) {
            ExecRc("ROLLBACK");
            throw;
        }
    }
};

int OpenConnection(const std::filesystem::path& file, Connection& c) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const bool memory = file == ":memory:";
    int rc = sqlite3_open_v2(file.c_str(), &c.db, flags, memory ? nullptr : store_faults::VfsName());
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(c.db, 1000);
    // WAL with NORMAL sync: a commit is in the log before Append returns, which a killed process
    // cannot undo; only a power cut could take the last few.
    // A new file gives its free pages back in small steps once drained (see Shrink); the mode
    // only takes on a file that has no tables yet.
    const char* setup[] = {
        "PRAGMA auto_vacuum=INCREMENTAL",
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS parked(id INTEGER PRIMARY KEY, body TEXT NOT NULL, reason TEXT NOT NULL, "
        "parked_at INTEGER NOT NULL)",
    };
    for (const char* sql : setup)
        if ((rc = c.ExecRc(sql)) != SQLITE_OK) return sqlite3_extended_errcode(c.db);
    return SQLITE_OK;
}

}  // namespace

// The thread that does the outbox's slow work on a connection of its own: the full check of a
// file opened without it, the trims past the bound, the shrinking of a drained file.
struct HttpOutbox::Housekeeper {
    std::filesystem::path file;
    size_t max = 0;
    std::atomic<int64_t> trimmed{0};      // records of the trims finished since the owner last asked
    std::atomic<int64_t> trimmedUpTo{0};  // every id up to this one is gone
    std::mutex mutex;
    std::condition_variable cv, idle;
    std::string damage;
    bool stop = false, busy = true, checkDue = true, trimDue = false, shrinkDue = false, gone = false;
    std::thread thread;

    void Wake(bool trim, bool shrink) {
        {
            std::lock_guard lock(mutex);
            if (gone) return;
            trimDue = trimDue || trim;
            shrinkDue = shrinkDue || shrink;
        }
        cv.notify_one();
    }

    void Run() {
        Connection c;
        c.where = file.string();
        if (OpenConnection(file, c) != SQLITE_OK) {
            Log::Warning("event outbox housekeeping: cannot open " + c.where + ": " +
                         (c.db ? sqlite3_errmsg(c.db) : "?") + "; the queue is not trimmed in this run");
            Finish();
            return;
        }
        for (;;) {
            bool check = false, trim = false, shrink = false;
            {
                std::unique_lock lock(mutex);
                busy = false;
                idle.notify_all();
                cv.wait(lock, [this] { return stop || checkDue || trimDue || shrinkDue; });
                if (stop) return;
                busy = true;
                std::swap(check, checkDue);
                std::swap(trim, trimDue);
                std::swap(shrink, shrinkDue);
            }
            try {
                if (check) Check();
                if (trim) Trim(c);
                if (shrink) Shrink(c);
            } catch (const std::exception& e) {
                // A full disk or a lock held too long: the next wake tries again.
                Log::Warning(std::string("event outbox housekeeping: ") + e.what());
            }
        }
    }
    // Without a connection of its own there is nothing it can do: the queue works on, untrimmed.
    void Finish() {
        std::lock_guard lock(mutex);
        busy = checkDue = trimDue = shrinkDue = false;
        gone = true;
        idle.notify_all();
    }

    void Check() {
        const std::string problem = store::QuickCheck(file);
        if (problem.empty()) return;
        std::lock_guard lock(mutex);
        damage = problem;
    }

    // Keeps the newest `max` records: the cut is found once on the id index, then the records
    // below it go a step at a time, each its own short transaction.
    void Trim(Connection& c) {
        Statement cut(c.Prepare("SELECT id FROM outbox ORDER BY id DESC LIMIT 1 OFFSET ?", false));
        sqlite3_bind_int64(cut.get(), 1, static_cast<sqlite3_int64>(max));
        if (sqlite3_step(cut.get()) != SQLITE_ROW) return;
        const int64_t keepAbove = sqlite3_column_int64(cut.get(), 0);
        cut.reset();
        Statement stepEnd(
            c.Prepare("SELECT id FROM outbox WHERE id <= ? ORDER BY id LIMIT 1 OFFSET ?", false));
        Statement step(c.Prepare("DELETE FROM outbox WHERE id <= ?", false));
        int64_t pass = 0;
        for (int64_t upTo = 0; upTo < keepAbove;) {
            {
                std::lock_guard lock(mutex);
                if (stop) return;
            }
            sqlite3_bind_int64(stepEnd.get(), 1, keepAbove);
            sqlite3_bind_int(stepEnd.get(), 2, kTrimStep - 1);
            upTo = sqlite3_step(stepEnd.get()) == SQLITE_ROW ? sqlite3_column_int64(stepEnd.get(), 0)
                                                             : keepAbove;
            sqlite3_reset(stepEnd.get());
            sqlite3_bind_int64(step.get(), 1, upTo);
            c.Step(step.get(), "trim");
            pass += sqlite3_changes(c.db);
            int64_t seen = trimmedUpTo.load();
            while (seen < upTo && !trimmedUpTo.compare_exchange_weak(seen, upTo)) {
            }
            // The owner's writes get the lock between steps.
            if (upTo < keepAbove) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        trimmed += pass;
    }

    // A drained queue that once held many records leaves its pages free in the file. They go back
    // to the disk a step at a time (incremental vacuum, a short write each); a file made before
    // that mode existed is rewritten once (VACUUM of an almost empty database takes moments).
    void Shrink(Connection& c) {
        if (c.Int("SELECT COUNT(*) FROM (SELECT 1 FROM outbox LIMIT 1)") != 0) return;
        const int64_t pageSize = c.Int("PRAGMA page_size", 4096);
        if (c.Int("PRAGMA freelist_count") * pageSize < kShrinkFreeBytes) return;
        if (c.Int("PRAGMA auto_vacuum") != 2) {
            c.Exec("PRAGMA auto_vacuum=INCREMENTAL");
            c.Exec("VACUUM");
        }
        while (c.Int("PRAGMA freelist_count") > 0) {
            {
                std::lock_guard lock(mutex);
                if (stop) return;
            }
            c.Exec("PRAGMA incremental_vacuum(256)");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        c.ExecRc("PRAGMA wal_checkpoint(TRUNCATE)");
    }
};

struct HttpOutbox::Impl {
    Connection c;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* remove = nullptr;
    int64_t firstId = 0, lastId = 0;  // the range the queue's ids span
    int64_t doomedUpTo = 0;           // past the bound: the housekeeper trims these, nobody reads them
    size_t evictedInMemory = 0;
    size_t max = 0;
    std::filesystem::path file;
    std::unique_ptr<Housekeeper> keeper;

    ~Impl() {
        if (keeper) {
            {
                std::lock_guard lock(keeper->mutex);
                keeper->stop = true;
            }
            keeper->cv.notify_one();
            if (keeper->thread.joinable()) keeper->thread.join();
        }
        for (sqlite3_stmt* s : {insert, oldest, remove}) sqlite3_finalize(s);
    }
    size_t Count() {
        // Trims done meanwhile moved the head of the queue.
        if (keeper) firstId = std::max(firstId, keeper->trimmedUpTo.load() + 1);
        firstId = std::max(firstId, doomedUpTo + 1);
        return lastId >= firstId ? static_cast<size_t>(lastId - firstId + 1) : 0;
    }
    // Marks what lies past the bound; true when there is any.
    bool OverBound() {
        if (Count() <= max) return false;
        doomedUpTo = std::max(doomedUpTo, lastId - static_cast<int64_t>(max));
        return true;
    }
};

HttpOutbox::HttpOutbox(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpOutbox::~HttpOutbox() = default;

std::unique_ptr<HttpOutbox> HttpOutbox::Open(const std::filesystem::path& file, size_t maxRecords) {
    auto impl = std::make_unique<Impl>();
    impl->max = maxRecords == 0 ? 1 : maxRecords;
    impl->file = file;
    impl->c.where = file.string();
    const bool memory = file == ":memory:";
    if (!memory && file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    int rc = OpenConnection(file, impl->c);
    if (rc != SQLITE_OK && IsDamage(rc) && !memory) {
        // Events waiting here are worth keeping, but not a damaged file: it is set aside (kept,
        // dated) and the queue starts empty rather than failing every append from now on.
        sqlite3_close(impl->c.db);
        impl->c.db = nullptr;
        store::Recovery r;
        try {
            r = store::CheckAndMend(file, {});
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("event outbox: ") + e.what());
        }
        if (r.outcome != store::Recovery::Outcome::Healthy)
            Log::Error("event outbox: " + file.string() + " was damaged (" + r.problem + "); it is kept as " +
                       r.keptAs.string() + " and the queue starts empty");
        rc = OpenConnection(file, impl->c);
    }
    if (rc != SQLITE_OK) impl->c.Fail("cannot open");
    impl->insert = impl->c.Prepare("INSERT INTO outbox(body) VALUES(?)");
    impl->oldest = impl->c.Prepare("SELECT id, body FROM outbox WHERE id > ? ORDER BY id LIMIT ?");
    impl->remove = impl->c.Prepare("DELETE FROM outbox WHERE id = ?");
    // Both ends come from the id index at once, however long the queue is.
    impl->firstId = impl->c.Int("SELECT min(id) FROM outbox", 1);
    impl->lastId = impl->c.Int("SELECT max(id) FROM outbox", 0);
    auto outbox = std::unique_ptr<HttpOutbox>(new HttpOutbox(std::move(impl)));
    if (!memory) {
        auto& k = outbox->impl_->keeper;
        k = std::make_unique<Housekeeper>();
        k->file = file;
        k->max = outbox->impl_->max;
        k->trimDue = outbox->impl_->OverBound();
        k->shrinkDue = outbox->impl_->Count() == 0;
        k->thread = std::thread([keeper = k.get()] { keeper->Run(); });
    }
    return outbox;
}

int64_t HttpOutbox::Append(std::string_view body) {
    sqlite3_bind_text(impl_->insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    impl_->c.Step(impl_->insert, "append");
    const int64_t id = sqlite3_last_insert_rowid(impl_->c.db);
    if (impl_->Count() == 0) impl_->firstId = id;
    impl_->lastId = id;
    if (impl_->OverBound()) {
        if (impl_->keeper) {
            impl_->keeper->Wake(true, false);
        } else {
            // In memory there is no file to spare the frame: the oldest go at once.
            Statement evict(impl_->c.Prepare("DELETE FROM outbox WHERE id <= ?", false));
            sqlite3_bind_int64(evict.get(), 1, impl_->doomedUpTo);
            impl_->c.Step(evict.get(), "evict");
            impl_->evictedInMemory += static_cast<size_t>(sqlite3_changes(impl_->c.db));
            impl_->firstId = impl_->c.Int("SELECT min(id) FROM outbox", id);
        }
    }
    return id;
}

std::vector<HttpOutbox::Record> HttpOutbox::Oldest(size_t count, int64_t after) {
    // Records past the bound are about to be trimmed: what is read starts with the newest `max`.
    after = std::max(after, impl_->doomedUpTo);
    std::vector<Record> out;
    sqlite3_bind_int64(impl_->oldest, 1, after);
    sqlite3_bind_int64(impl_->oldest, 2, static_cast<sqlite3_int64>(std::min<size_t>(count, INT64_MAX)));
    int rc;
    while ((rc = sqlite3_step(impl_->oldest)) == SQLITE_ROW) {
        Record r;
        r.id = sqlite3_column_int64(impl_->oldest, 0);
        r.body = ColumnText(impl_->oldest, 1);
        out.push_back(std::move(r));
    }
    sqlite3_reset(impl_->oldest);
    if (rc != SQLITE_DONE) impl_->c.Fail("read");
    // The head may have been trimmed meanwhile; what is read is the truth.
    if (after == 0 && !out.empty()) {
        impl_->Count();
        impl_->firstId = std::max(impl_->firstId, out.front().id);
    }
    return out;
}

void HttpOutbox::Remove(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    impl_->c.InTransaction([&] {
        for (int64_t id : ids) {
            sqlite3_bind_int64(impl_->remove, 1, id);
            impl_->c.Step(impl_->remove, "remove");
        }
    });
    impl_->Count();
    impl_->firstId = std::max(impl_->firstId, ids.back() + 1);
    if (impl_->Count() == 0 && impl_->keeper) impl_->keeper->Wake(false, true);
}

size_t HttpOutbox::Count() const {
    return impl_->Count();
}

size_t HttpOutbox::CountExactly() {
    return static_cast<size_t>(impl_->c.Int("SELECT COUNT(*) FROM outbox"));
}

size_t HttpOutbox::TakeTrimmed() {
    if (!impl_->keeper) return std::exchange(impl_->evictedInMemory, 0);
    return static_cast<size_t>(impl_->keeper->trimmed.exchange(0));
}

std::string HttpOutbox::TakeDamage() {
    if (!impl_->keeper) return {};
    std::lock_guard lock(impl_->keeper->mutex);
    return std::exchange(impl_->keeper->damage, {});
}

void HttpOutbox::Park(const std::vector<int64_t>& ids, std::string_view reason, int64_t nowMillis,
                      size_t* evicted) {
    if (evicted) *evicted = 0;
    if (ids.empty()) return;
    Statement move(
        impl_->c.Prepare("INSERT OR REPLACE INTO parked(id, body, reason, parked_at) SELECT id, body, ?, ? "
                         "FROM outbox WHERE id = ?",
                         false));
    Statement trim(
        impl_->c.Prepare("DELETE FROM parked WHERE id IN (SELECT id FROM parked ORDER BY id "
                         "LIMIT max(0, (SELECT COUNT(*) FROM parked) - ?))",
                         false));
    impl_->c.InTransaction([&] {
        for (int64_t id : ids) {
            sqlite3_bind_text(move.get(), 1, reason.data(), static_cast<int>(reason.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(move.get(), 2, nowMillis);
            sqlite3_bind_int64(move.get(), 3, id);
            impl_->c.Step(move.get(), "park");
            sqlite3_bind_int64(impl_->remove, 1, id);
            impl_->c.Step(impl_->remove, "park");
        }
        sqlite3_bind_int64(trim.get(), 1, static_cast<sqlite3_int64>(impl_->max));
        impl_->c.Step(trim.get(), "trim parked");
        if (evicted) *evicted = static_cast<size_t>(sqlite3_changes(impl_->c.db));
    });
    impl_->Count();
    impl_->firstId = std::max(impl_->firstId, ids.back() + 1);
}

std::vector<HttpOutbox::ParkedRecord> HttpOutbox::Parked(size_t count) {
    Statement s(
        impl_->c.Prepare("SELECT id, body, reason, parked_at FROM parked ORDER BY id LIMIT ?", false));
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
    return static_cast<size_t>(impl_->c.Int("SELECT COUNT(*) FROM parked"));
}

void HttpOutbox::RemoveParked(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    Statement s(impl_->c.Prepare("DELETE FROM parked WHERE id = ?", false));
    impl_->c.InTransaction([&] {
        for (int64_t id : ids) {
            sqlite3_bind_int64(s.get(), 1, id);
            impl_->c.Step(s.get(), "remove parked");
        }
    });
}

size_t HttpOutbox::DropParkedBefore(int64_t beforeMillis) {
    Statement s(impl_->c.Prepare("DELETE FROM parked WHERE parked_at < ?", false));
    sqlite3_bind_int64(s.get(), 1, beforeMillis);
    impl_->c.Step(s.get(), "drop parked");
    return static_cast<size_t>(sqlite3_changes(impl_->c.db));
}

size_t HttpOutbox::Unpark() {
    size_t moved = 0;
    impl_->c.InTransaction([&] {
        impl_->c.Exec("INSERT OR IGNORE INTO outbox(id, body) SELECT id, body FROM parked ORDER BY id");
        moved = static_cast<size_t>(sqlite3_changes(impl_->c.db));
        impl_->c.Exec("DELETE FROM parked");
    });
    impl_->firstId = impl_->c.Int("SELECT min(id) FROM outbox", 1);
    impl_->lastId = impl_->c.Int("SELECT max(id) FROM outbox", 0);
    impl_->doomedUpTo = 0;
    if (impl_->OverBound() && impl_->keeper) impl_->keeper->Wake(true, false);
    return moved;
}

std::string HttpOutbox::Meta(std::string_view key) {
    Statement s(impl_->c.Prepare("SELECT value FROM meta WHERE key = ?", false));
    sqlite3_bind_text(s.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return sqlite3_step(s.get()) == SQLITE_ROW ? ColumnText(s.get(), 0) : std::string();
}

void HttpOutbox::SetMeta(std::string_view key, std::string_view value) {
    Statement s(impl_->c.Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)", false));
    sqlite3_bind_text(s.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.get()) != SQLITE_DONE) impl_->c.Fail("meta");
}

bool HttpOutbox::WaitHousekeeping(double seconds) {
    auto& k = impl_->keeper;
    if (!k) return true;
    std::unique_lock lock(k->mutex);
    return k->idle.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return !k->busy && !k->checkDue && !k->trimDue && !k->shrinkDue; });
}

uintmax_t HttpOutbox::FileBytes() const {
    std::error_code ec;
    uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        const auto size = std::filesystem::file_size(impl_->file.string() + suffix, ec);
        if (!ec) bytes += size;
    }
    return bytes;
}

}  // namespace engine::platform
