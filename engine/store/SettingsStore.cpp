#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {
enum Kind { kInt = 1, kFloat = 2, kString = 3 };

void Check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string("settings store: ") + what + ": " + sqlite3_errmsg(db));
    }
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("settings store: " + msg);
    }
}

// Copies the WAL back into the database from its own connection, so the committing connection
// never pays for it. Woken by sets; runs at most every 250 ms.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, 50);
        thread_ = std::thread([this] { Run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
        if (db_) sqlite3_close(db_);
    }
    void Poke() {
        if (pending_.load(std::memory_order_relaxed)) return;
        {
            std::lock_guard lock(mutex_);  // pairs with the wait below, so no wake-up is lost
            pending_ = true;
        }
        cv_.notify_one();
    }
    void CheckpointNow() {
        std::lock_guard lock(dbMutex_);
        if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            cv_.wait(lock, [this] { return stop_ || pending_.load(); });
            // Let a burst of sets gather before copying them back.
            if (cv_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) break;
            pending_ = false;
            lock.unlock();
            CheckpointNow();
            lock.lock();
        }
    }
    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_, dbMutex_;
    std::condition_variable cv_;
    std::atomic<bool> pending_{false};
    bool stop_ = false;
};
}  // namespace

struct SettingsStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    std::filesystem::path file;
    std::unique_ptr<Checkpointer> checkpointer;

    ~Impl() {
        checkpointer.reset();
        sqlite3_finalize(get);
        sqlite3_finalize(set);
        sqlite3_finalize(del);
        if (db) sqlite3_close(db);
    }

    void Prepare() {
        Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
        Check(db, sqlite3_prepare_v3(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get, nullptr), "prepare");
        Check(db, sqlite3_prepare_v3(db, "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value", -1, SQLITE_PREPARE_PERSISTENT, &set, nullptr), "prepare");
        Check(db, sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &del, nullptr), "prepare");
    }

    // Runs the lookup; on a row of `kind` (0: any) calls `read` with the statement positioned on it.
    template <class F>
    bool Lookup(std::string_view key, int kind, F&& read) {
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        bool found = false;
        int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW && (kind == 0 || sqlite3_column_int(get, 0) == kind)) {
            read(get);
            found = true;
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            Log::Error(std::string("settings store: read failed: ") + sqlite3_errmsg(db));
        }
        sqlite3_reset(get);
        sqlite3_clear_bindings(get);
        return found;
    }

    template <class Bind>
    void Store(std::string_view key, int kind, Bind&& bind) {
        sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(set, 2, kind);
        bind(set);
        int rc = sqlite3_step(set);
        if (rc != SQLITE_DONE) Log::Error(std::string("settings store: write failed: ") + sqlite3_errmsg(db));
        sqlite3_reset(set);
        sqlite3_clear_bindings(set);
        if (checkpointer) checkpointer->Poke();
    }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = impl->db ? sqlite3_errmsg(impl->db) : "out of memory";
        throw std::runtime_error("settings store: cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(impl->db, 1000);
    Exec(impl->db, "PRAGMA journal_mode=WAL");
    Exec(impl->db, "PRAGMA synchronous=NORMAL");
    // Checkpoints belong to the worker below, never to a set on the frame.
    Exec(impl->db, "PRAGMA wal_autocheckpoint=0");
    impl->Prepare();
    impl->checkpointer = std::make_unique<Checkpointer>(file.string());
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    auto impl = std::make_unique<Impl>();
    if (sqlite3_open_v2(":memory:", &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        throw std::runtime_error("settings store: cannot open an in-memory database");
    }
    impl->Prepare();
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

namespace {
std::unique_ptr<SettingsStore>& CurrentSlot() {
    static auto* slot = new std::unique_ptr<SettingsStore>;
    return *slot;
}
}  // namespace

SettingsStore& SettingsStore::Current() {
    auto& slot = CurrentSlot();
    if (!slot) {
        Log::Warning("settings store: none opened yet; using a temporary in-memory store");
        slot = OpenInMemory();
    }
    return *slot;
}

void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) { CurrentSlot() = std::move(store); }

int SettingsStore::GetInt(std::string_view key, int fallback) {
    int v = fallback;
    impl_->Lookup(key, kInt, [&](sqlite3_stmt* s) { v = sqlite3_column_int(s, 1); });
    return v;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) {
    float v = fallback;
    impl_->Lookup(key, kFloat, [&](sqlite3_stmt* s) { v = static_cast<float>(sqlite3_column_double(s, 1)); });
    return v;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) {
    std::string v(fallback);
    impl_->Lookup(key, kString, [&](sqlite3_stmt* s) {
        const unsigned char* t = sqlite3_column_text(s, 1);
        v.assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    });
    return v;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    impl_->Store(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    impl_->Store(key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    impl_->Store(key, kString, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

bool SettingsStore::HasKey(std::string_view key) {
    return impl_->Lookup(key, 0, [](sqlite3_stmt*) {});
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto* d = impl_->del;
    sqlite3_bind_text(d, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_step(d);
    sqlite3_reset(d);
    sqlite3_clear_bindings(d);
}

void SettingsStore::Checkpoint() {
    if (impl_->checkpointer) impl_->checkpointer->CheckpointNow();
}

const std::filesystem::path& SettingsStore::file() const { return impl_->file; }

}  // namespace engine
