#include "engine/platform/HttpOutbox.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/store/SqliteFile.h"

namespace engine::platform {

struct HttpOutbox::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* evict = nullptr;
    size_t count = 0;
    size_t max = 0;
    std::string where;  // the file, for messages

    ~Impl() {
        for (sqlite3_stmt* s : {insert, oldest, remove, evict}) sqlite3_finalize(s);
        sqlite3_close(db);
    }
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
    void Step(sqlite3_stmt* s, const char* what) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what);
    }
};

HttpOutbox::HttpOutbox(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpOutbox::~HttpOutbox() = default;

std::unique_ptr<HttpOutbox> HttpOutbox::Open(const std::filesystem::path& file, size_t maxRecords) {
    auto impl = std::make_unique<Impl>();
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
    if (sqlite3_open_v2(file.c_str(), &impl->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        impl->Fail("cannot open");
    sqlite3_busy_timeout(impl->db, 1000);
    // WAL with NORMAL sync: a commit is in the log before Append returns, which a killed process
    // cannot undo; only a power cut could take the last few.
    impl->Exec("PRAGMA journal_mode=WAL");
    impl->Exec("PRAGMA synchronous=NORMAL");
    impl->Exec("CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)");
    impl->Exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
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
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(impl_->oldest, 1));
        r.body.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(impl_->oldest, 1)));
        out.push_back(std::move(r));
    }
    sqlite3_reset(impl_->oldest);
    return out;
}

void HttpOutbox::Remove(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    impl_->Exec("BEGIN IMMEDIATE");
    try {
        for (int64_t id : ids) {
            sqlite3_bind_int64(impl_->remove, 1, id);
            impl_->Step(impl_->remove, "remove");
            impl_->count -= static_cast<size_t>(sqlite3_changes(impl_->db));
        }
        impl_->Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

size_t HttpOutbox::Count() const {
    return impl_->count;
}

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
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) impl_->Fail("meta");
}

}  // namespace engine::platform
