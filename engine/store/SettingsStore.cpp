#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/StoreFaults.h"

namespace engine {
namespace {
enum Kind { kErased = 0, kInt = 1, kFloat = 2, kString = 3 };

// A refused write is tried again this long after, and not before, so a full disk costs one
// attempt a second rather than one a frame.
constexpr double kRetrySeconds = 1.0;

// What a set hands over, without copying its text.
struct ValueView {
    int kind = kErased;
    int64_t i = 0;
    double f = 0;
    std::string_view s;
};

// A value kept in memory: set inside a transaction, or refused by the disk so far.
struct Value {
    int kind = kErased;
    int64_t i = 0;
    double f = 0;
    std::string s;
    static Value Of(const ValueView& v) { return Value{v.kind, v.i, v.f, std::string(v.s)}; }
    ValueView View() const { return ValueView{kind, i, f, s}; }
};
using Overlay = std::map<std::string, Value, std::less<>>;

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void Exec(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("settings store: " + file.string() + ": " + msg);
    }
}

// Not marked persistent, although they live as long as the store: SQLite then keeps their
// cursors in the connection's lookaside memory, where a persistent statement takes one from the
// heap on every step, and a read on every hit of a play would allocate. The connection has no
// other statements to compete for it.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, 0, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error("settings store: " + file.string() + ": " + sqlite3_errmsg(db));
    return s;
}

// The store's own worker with its own connection: it copies the WAL back into the database
// (woken by sets, at most every 250 ms) and takes good copies when asked, so the committing
// connection never pays for either.
class Worker {
public:
    explicit Worker(std::filesystem::path file) : file_(std::move(file)) {
        if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            store_faults::VfsName()) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, 50);
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (db_) sqlite3_close(db_);
    }
    void Poke() {
        if (pending_.load(std::memory_order_relaxed)) return;
        {
            std::lock_guard lock(mutex_);  // pairs with the wait below, so no wake-up is lost
            pending_ = true;
        }
        cv_.notify_all();
    }
    // A grant was committed: checkpoint without waiting for more sets, since a checkpoint first
    // syncs the log to the disk, which makes the grant safe from a power cut too.
    void PokeNow() {
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
            urgent_ = true;
        }
        cv_.notify_all();
    }
    void RequestCopy() {
        {
            std::lock_guard lock(mutex_);
            if (copiesStopped_ || !db_) return;
            copyDue_ = true;
        }
        cv_.notify_all();
    }
    // A damaged file is never copied over a good copy.
    void StopCopies() {
        std::lock_guard lock(mutex_);
        copiesStopped_ = true;
        copyDue_ = false;
    }
    void CheckpointNow() {
        std::lock_guard lock(dbMutex_);
        if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, timeout, [this] { return !db_ || (!pending_ && !copyDue_ && !busy_); });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            idle_.notify_all();
            cv_.wait(lock, [this] { return stop_ || pending_.load() || copyDue_; });
            // A copy asked for is still taken at close: it was asked for at a moment worth keeping.
            if (stop_ && !copyDue_) break;
            busy_ = true;
            if (copyDue_) {
                copyDue_ = false;
                lock.unlock();
                TakeCopy();
                lock.lock();
            }
            if (pending_ && !stop_) {
                // Let a burst of sets gather before copying them back. A copy asked for meanwhile
                // goes first; at close the committing connection checkpoints by itself.
                cv_.wait_for(lock, std::chrono::milliseconds(250),
                             [this] { return stop_ || copyDue_ || urgent_; });
                urgent_ = false;
                if (!stop_ && !copyDue_) {
                    pending_ = false;
                    lock.unlock();
                    CheckpointNow();
                    lock.lock();
                }
            }
            busy_ = false;
        }
        busy_ = false;
        idle_.notify_all();
    }
    void TakeCopy() {
        std::string why;
        if (store::KeepGoodCopy(db_, &dbMutex_, file_, store::CopyBudget{}, &why))
            Log::Debug("settings store: good copy of " + file_.string() + " taken");
        else
            Log::Warning("settings store: no good copy of " + file_.string() + " taken this time: " + why);
    }

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_, dbMutex_;
    std::condition_variable cv_, idle_;
    std::atomic<bool> pending_{false};
    bool copyDue_ = false;
    bool urgent_ = false;
    bool copiesStopped_ = false;
    bool busy_ = false;
    bool stop_ = false;
};

SettingsStore::NoticeListener& Listener() {
    static auto* listener = new SettingsStore::NoticeListener;
    return *listener;
}

}  // namespace

struct SettingsStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::filesystem::path file;
    store::Recovery recovery;
    std::unique_ptr<Worker> worker;
    SettingsStore* owner = nullptr;
    int hook = -1;

    std::vector<Overlay> open;   // the transactions under way, innermost last
    std::set<size_t> abandoned;  // depths in `open` that ended before one inside them did
    Overlay unsaved;             // committed by the game, not yet taken by the disk
    DateTime nextTry;
    std::string lastError;
    bool failing = false;  // the disk refuses writes at the moment
    bool told = false;     // ... and the player was told
    bool damaged = false;
    bool closing = false;

    ~Impl() {
        closing = true;
        if (hook >= 0) Engine::Instance().RemoveHook(hook);
        // A transaction that outlives its store ends on freed memory.
        ENGINE_ASSERT(open.empty(), "a settings store closed while a transaction on it is under way");
        if (!open.empty()) Log::Error("settings store: closed inside a transaction; its sets are dropped");
        // The last chance for values the disk refused: a few tries, then say what is lost.
        for (int attempt = 0; attempt < 3 && !TrySaving(true); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!unsaved.empty()) {
            std::string keys;
            for (const auto& [key, value] : unsaved) keys += (keys.empty() ? "" : ", ") + key;
            Log::Error("settings store: " + std::to_string(unsaved.size()) +
                       " values could not be saved to " + Where() + " (" + lastError + "): " + keys);
        }
        worker.reset();
        for (sqlite3_stmt* s : {get, set, del, begin, commit, rollback}) sqlite3_finalize(s);
        if (db) sqlite3_close(db);
    }

    std::string Where() const { return file.empty() ? std::string("memory") : file.string(); }

    void Prepare() {
        Exec(db,
             "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
             "WITHOUT ROWID",
             file);
        get = engine::Prepare(db, "SELECT kind, value FROM prefs WHERE key = ?1", file);
        set = engine::Prepare(db,
                              "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO "
                              "UPDATE SET kind = excluded.kind, value = excluded.value",
                              file);
        del = engine::Prepare(db, "DELETE FROM prefs WHERE key = ?1", file);
        begin = engine::Prepare(db, "BEGIN IMMEDIATE", file);
        commit = engine::Prepare(db, "COMMIT", file);
        rollback = engine::Prepare(db, "ROLLBACK", file);
    }

    // The newest value held in memory for `key`, if any.
    const Value* Overlaid(std::string_view key) const {
        if (open.empty() && unsaved.empty()) return nullptr;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (auto found = it->find(key); found != it->end()) return &found->second;
        if (auto found = unsaved.find(key); found != unsaved.end()) return &found->second;
        return nullptr;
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
            const std::string why = sqlite3_errmsg(db);
            if (IsDamage(rc))
                MarkDamaged(why);
            else
                Log::Error("settings store: read failed: " + why);
        }
        sqlite3_reset(get);
        sqlite3_clear_bindings(get);
        return found;
    }

    // One statement's worth: an upsert, or a delete for an erased value. The step's result code.
    int WriteOne(std::string_view key, const ValueView& v) {
        sqlite3_stmt* s = v.kind == kErased ? del : set;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (v.kind != kErased) {
            sqlite3_bind_int(s, 2, v.kind);
            if (v.kind == kInt) sqlite3_bind_int64(s, 3, v.i);
            if (v.kind == kFloat) sqlite3_bind_double(s, 3, v.f);
            if (v.kind == kString)
                sqlite3_bind_text(s, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
        }
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) lastError = sqlite3_errmsg(db);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    int Run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) lastError = sqlite3_errmsg(db);
        sqlite3_reset(s);
        return rc == SQLITE_ROW ? SQLITE_DONE : rc;
    }

    // Several values in one commit: a grant, or values that waited. SQLITE_DONE when the disk took
    // them all; the worker then syncs them at once, off this thread.
    int WriteAll(const Overlay& values) {
        int rc = Run(begin);
        if (rc == SQLITE_DONE) {
            for (const auto& [key, value] : values) {
                rc = WriteOne(key, value.View());
                if (rc != SQLITE_DONE) break;
            }
            if (rc == SQLITE_DONE) rc = Run(commit);
            if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db)) {
                const std::string why = lastError;
                Run(rollback);
                lastError = why;
            }
        }
        if (rc == SQLITE_DONE && worker) worker->PokeNow();
        return rc;
    }

    void Put(std::string_view key, const ValueView& v) {
        if (!open.empty()) {
            open.back().insert_or_assign(std::string(key), Value::Of(v));
            return;
        }
        if (!unsaved.empty()) {
            // Joins what waits, so it can never reach the disk before a grant set ahead of it.
            unsaved.insert_or_assign(std::string(key), Value::Of(v));
            TrySaving(false);
            return;
        }
        const int rc = WriteOne(key, v);
        if (rc != SQLITE_DONE) {
            unsaved.insert_or_assign(std::string(key), Value::Of(v));
            Refused(rc);
            return;
        }
        if (worker) worker->Poke();
    }

    void End(size_t depth, bool keep) {
        const bool inOrder = depth != 0 && depth == open.size();
        ENGINE_ASSERT(inOrder, "a store transaction ended before one started inside it");
        if (!inOrder) {
            // Release builds drop its sets and leave its place to be cleared once the ones inside
            // it end: left open, it would swallow every set that follows, unsaved.
            if (depth == 0 || depth > open.size()) return;
            Log::Error("settings store: a transaction ended out of order; its sets are dropped");
            open[depth - 1].clear();
            abandoned.insert(depth);
            return;
        }
        Overlay values = std::move(open.back());
        open.pop_back();
        // What ends in order joins the nearest transaction still under way, or goes to the disk.
        while (!open.empty() && abandoned.erase(open.size())) open.pop_back();
        if (!keep || values.empty()) return;
        if (!open.empty()) {
            for (auto& [key, value] : values) open.back().insert_or_assign(key, std::move(value));
            return;
        }
        if (!unsaved.empty()) {
            for (auto& [key, value] : values) unsaved.insert_or_assign(key, std::move(value));
            TrySaving(false);
            return;
        }
        const int rc = WriteAll(values);
        if (rc != SQLITE_DONE) {
            unsaved = std::move(values);
            Refused(rc);
        }
    }

    bool TrySaving(bool now) {
        if (unsaved.empty()) return true;
        if (!now && Clock::Now() < nextTry) return false;
        const int rc = WriteAll(unsaved);
        if (rc != SQLITE_DONE) {
            Refused(rc);
            return false;
        }
        unsaved.clear();
        if (failing) {
            failing = false;
            Log::Info("settings store: " + Where() + " takes writes again; everything is saved");
            if (told) Notify(Notice::WritesSaved);
            told = false;
        }
        return true;
    }

    void Refused(int rc) {
        nextTry = Clock::Now().AddSeconds(kRetrySeconds);
        if (IsDamage(rc)) MarkDamaged(lastError);
        if (failing) return;  // one line and one notice per spell
        failing = true;
        Log::Error("settings store: " + Where() + " refused a write (" + lastError + "); " +
                   std::to_string(unsaved.size()) +
                   " values are kept in memory and tried again every second until it takes them");
        // A lock held by another program passes by itself; a full or failing disk needs the player.
        if (!IsBusy(rc) && !IsDamage(rc)) {
            told = true;
            Notify(Notice::WritesFailing);
        }
    }

    void MarkDamaged(const std::string& why) {
        if (damaged) return;
        damaged = true;
        Log::Error(
            "settings store: " + Where() + " is damaged (" + why +
            "); no good copy is taken from it any more, and the next start restores the last good one");
        if (worker) worker->StopCopies();
        Notify(Notice::Damaged);
    }

    void Notify(Notice notice) {
        if (closing || !owner) return;
        if (const NoticeListener& listener = Listener()) listener(notice, *owner);
    }
};

// ---- transactions ------------------------------------------------------------------------

SettingsStore::Transaction::Transaction(SettingsStore& store)
    : store_(store), uncaught_(std::uncaught_exceptions()) {
    store_.impl_->open.emplace_back();
    depth_ = store_.impl_->open.size();
}

SettingsStore::Transaction::~Transaction() {
    if (!ended_) store_.impl_->End(depth_, std::uncaught_exceptions() <= uncaught_);
}

void SettingsStore::Transaction::Rollback() {
    if (ended_) return;
    ended_ = true;
    store_.impl_->End(depth_, false);
}

// ---- opening -----------------------------------------------------------------------------

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    impl_->owner = this;
}
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    try {
        impl->recovery = store::CheckAndMend(file, store::GoodCopies(file));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("settings store: ") + e.what());
    }
    if (sqlite3_open_v2(file.c_str(), &impl->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        store_faults::VfsName()) != SQLITE_OK) {
        std::string msg = impl->db ? sqlite3_errmsg(impl->db) : "out of memory";
        throw std::runtime_error("settings store: cannot open " + file.string() + ": " + msg);
    }
    // Only our own worker shares the file (one game per data directory), and in WAL mode it never
    // blocks a write; a lock held by anyone else is waited out on later frames, not in this one.
    sqlite3_busy_timeout(impl->db, 20);
    Exec(impl->db, "PRAGMA journal_mode=WAL", file);
    Exec(impl->db, "PRAGMA synchronous=NORMAL", file);
    // Checkpoints belong to the worker below, never to a set on the frame.
    Exec(impl->db, "PRAGMA wal_autocheckpoint=0", file);
    impl->Prepare();

    const store::Recovery& r = impl->recovery;
    if (r.outcome == store::Recovery::Outcome::Restored)
        Log::Error("settings store: " + file.string() + " was damaged (" + r.problem + "); the good copy " +
                   r.restoredFrom.string() + " took its place, the damaged file is kept as " +
                   r.keptAs.string());
    if (r.outcome == store::Recovery::Outcome::StartedFresh)
        Log::Error("settings store: " + file.string() + " was damaged (" + r.problem +
                   ") and no good copy was left; it is kept as " + r.keptAs.string() +
                   " and a new profile starts");

    impl->worker = std::make_unique<Worker>(file);
    Impl* raw = impl.get();
    impl->hook = Engine::Instance().AddHook(FrameStage::Render, "settings store: unsaved values", [raw] {
        if (!raw->unsaved.empty()) raw->TrySaving(false);
    });
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    auto impl = std::make_unique<Impl>();
    if (sqlite3_open_v2(":memory:", &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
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

void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) {
    CurrentSlot() = std::move(store);
}

void SettingsStore::SetNoticeListener(NoticeListener listener) {
    Listener() = std::move(listener);
}

// ---- values ------------------------------------------------------------------------------

int SettingsStore::GetInt(std::string_view key, int fallback) {
    if (const Value* v = impl_->Overlaid(key)) return v->kind == kInt ? static_cast<int>(v->i) : fallback;
    int v = fallback;
    impl_->Lookup(key, kInt, [&](sqlite3_stmt* s) { v = sqlite3_column_int(s, 1); });
    return v;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) {
    if (const Value* v = impl_->Overlaid(key)) return v->kind == kFloat ? static_cast<float>(v->f) : fallback;
    float v = fallback;
    impl_->Lookup(key, kFloat, [&](sqlite3_stmt* s) { v = static_cast<float>(sqlite3_column_double(s, 1)); });
    return v;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) {
    if (const Value* v = impl_->Overlaid(key)) return v->kind == kString ? v->s : std::string(fallback);
    std::string v(fallback);
    impl_->Lookup(key, kString, [&](sqlite3_stmt* s) {
        const unsigned char* t = sqlite3_column_text(s, 1);
        v.assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    });
    return v;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    impl_->Put(key, ValueView{kInt, value, 0, {}});
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    impl_->Put(key, ValueView{kFloat, 0, value, {}});
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    impl_->Put(key, ValueView{kString, 0, 0, value});
}

bool SettingsStore::HasKey(std::string_view key) {
    if (const Value* v = impl_->Overlaid(key)) return v->kind != kErased;
    return impl_->Lookup(key, 0, [](sqlite3_stmt*) {});
}

void SettingsStore::DeleteKey(std::string_view key) {
    impl_->Put(key, ValueView{});
}

// ---- upkeep ------------------------------------------------------------------------------

const store::Recovery& SettingsStore::recovery() const {
    return impl_->recovery;
}

size_t SettingsStore::unsavedCount() const {
    return impl_->unsaved.size();
}

bool SettingsStore::SaveNow() {
    return impl_->TrySaving(true);
}

void SettingsStore::KeepGoodCopy() {
    if (impl_->worker && !impl_->damaged) impl_->worker->RequestCopy();
}

bool SettingsStore::WaitForWorker(std::chrono::milliseconds timeout) {
    return !impl_->worker || impl_->worker->WaitIdle(timeout);
}

void SettingsStore::Checkpoint() {
    if (impl_->worker) impl_->worker->CheckpointNow();
}

const std::filesystem::path& SettingsStore::file() const {
    return impl_->file;
}

}  // namespace engine
