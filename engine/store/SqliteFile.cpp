/*
 * Checks an SQLite file, mends it from a good copy, and makes those copies. Mending and copying
 * both rest on the same quick check: a copy is checked before it is rotated in and again before it
 * replaces a damaged file. New content is written in full under a temporary name beside the target
 * and then renamed into place, so a cut-short run leaves only a leftover that the next run
 * removes. Mending has to finish before the database is opened for use, while copying works
 * through a connection that is already open.
 */
#include "engine/store/SqliteFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/store/StoreFaults.h"

namespace engine::store {
namespace fs = std::filesystem;
namespace {

bool IsDamage(int rc) {
    // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    return fs::path(file.string() + std::string(suffix));
}

std::string Errno(const std::string& what, const fs::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

void SyncDir(const fs::path& dir) {
    // A bare file name such as "settings.sqlite" has an empty parent path, which stands for the
    // current directory. Syncing the directory is what makes renames in it last through a power
    // cut; here it is best effort.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `from`'s bytes to `to` and flushes them to the disk before returning.
void CopyDurably(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error(Errno("cannot read", from));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        throw std::runtime_error(Errno("cannot write", to));
    }
    char buf[1 << 16];
    bool ok = true;
    // A read of 0 bytes is the end of the file; a read interrupted by a signal is tried again.
    for (ssize_t n; ok && (n = ::read(in, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        // One write may take only part of the buffer: if 40000 of 65536 bytes go out, the next
        // round writes the remaining 25536 from buf + 40000.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) ok = false;
            if (w > 0) done += w;
        }
    }
    ok = ok && ::fsync(out) == 0;
    // The message is built before the two closes, since either could overwrite errno.
    const std::string failure = ok ? "" : Errno("cannot write", to);
    ::close(in);
    ::close(out);
    if (!ok) {
        std::error_code ec;
        fs::remove(to, ec);
        throw std::runtime_error(failure);
    }
}

// "settings.sqlite.damaged-2026-03-15-100000": the date says when the damage was found, which is
// what a player or a maintainer looking at the folder wants to know.
fs::path AsideName(const fs::path& file) {
    const DateTime now = Clock::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(),
                  now.Hour(), now.Minute(), now.Second());
    fs::path aside = WithSuffix(file, std::string(".damaged-") + stamp);
    // A second damaged file within the same second gets "-2", then "-3". The log's name is tested
    // too, so a log kept earlier is not overwritten by the rename.
    for (int n = 2; fs::exists(aside) || fs::exists(WithSuffix(aside, "-wal")); ++n)
        aside = WithSuffix(file, std::string(".damaged-") + stamp + "-" + std::to_string(n));
    return aside;
}

// The log and the index beside a damaged file belong to it: left in place they would be read into
// whatever file takes its name next.
void MoveSidecarsAside(const fs::path& file, const fs::path& aside) {
    std::error_code ec;
    const fs::path wal = WithSuffix(file, "-wal");
    if (fs::exists(wal, ec)) {
        fs::rename(wal, WithSuffix(aside, "-wal"), ec);
        // The log can hold commits that never reached the database file, so it is kept, and
        // mending stops if it cannot be moved. The index is only deleted, as SQLite can rebuild it
        // from the log.
        if (ec) throw std::runtime_error("cannot move " + wal.string() + " aside: " + ec.message());
    }
    fs::remove(WithSuffix(file, "-shm"), ec);
    fs::remove(WithSuffix(file, "-journal"), ec);
}

std::string ErrorOf(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

}  // namespace

std::string QuickCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here and is not created by the check.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             store_faults::VfsName());
    std::string problem;
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) problem = ErrorOf(db, rc);
        // SQLite usually hands back a connection even when opening fails, and it must still be
        // closed.
        sqlite3_close(db);
        return problem;
    }
    // A lock held longer than 200 ms ends the check with SQLITE_BUSY, which is not damage, so the
    // file passes.
    sqlite3_busy_timeout(db, 200);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(4)", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) problem = ErrorOf(db, rc);
    } else {
        // A sound file gives the single row "ok"; otherwise up to four findings come back, joined
        // here with "; ". Damage bad enough to stop the step itself is added after the loop.
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            const std::string line = text ? text : "";
            if (line == "ok") continue;
            problem += (problem.empty() ? "" : "; ") + line;
        }
        if (rc != SQLITE_DONE && IsDamage(rc)) problem += (problem.empty() ? "" : "; ") + ErrorOf(db, rc);
    }
    sqlite3_finalize(check);
    sqlite3_close(db);
    return problem;
}

std::vector<fs::path> GoodCopies(const fs::path& file) {
    return {WithSuffix(file, ".bak1"), WithSuffix(file, ".bak2")};
}

Recovery CheckAndMend(const fs::path& file, const std::vector<fs::path>& copies) {
    std::error_code ec;
    const fs::path restoring = WithSuffix(file, ".restore");
    fs::remove(restoring, ec);  // left by a restore that was cut short; the check below redoes it
    if (!fs::exists(file, ec)) return {};

    Recovery r;
    // SQLite takes a zero-byte file for a valid empty database, so the quick check alone would
    // pass it.
    if (fs::file_size(file, ec) == 0 && !ec) {
        bool anyCopy = false;
        for (const fs::path& c : copies) anyCopy = anyCopy || fs::exists(c, ec);
        if (!anyCopy) return {};
        r.problem = "the file is empty";
    } else {
        r.problem = QuickCheck(file);
        if (r.problem.empty()) return {};
    }

    for (const fs::path& c : copies) {
        // The size test is needed for the same reason: an empty copy would pass the check and
        // restore nothing.
        if (fs::exists(c, ec) && fs::file_size(c, ec) > 0 && QuickCheck(c).empty()) {
            r.restoredFrom = c;
            break;
        }
    }
    r.keptAs = AsideName(file);
    if (!r.restoredFrom.empty()) {
        // The copy is in place under a temporary name before the damaged file steps aside, so a
        // kill at any moment leaves either the damaged file (mended again next time) or the copy.
        CopyDurably(r.restoredFrom, restoring);
        MoveSidecarsAside(file, r.keptAs);
        // A hard link gives the damaged file its second name while the first stays in place, so
        // the rename below replaces it in one step. Where linking fails, the bytes are copied
        // instead.
        if (::link(file.c_str(), r.keptAs.c_str()) != 0) CopyDurably(file, r.keptAs);
        fs::rename(restoring, file, ec);
        if (ec)
            throw std::runtime_error("cannot put the good copy in place of " + file.string() + ": " +
                                     ec.message());
        r.outcome = Recovery::Outcome::Restored;
    } else {
        MoveSidecarsAside(file, r.keptAs);
        fs::rename(file, r.keptAs, ec);
        if (ec)
            throw std::runtime_error("cannot move the damaged " + file.string() + " aside: " + ec.message());
        r.outcome = Recovery::Outcome::StartedFresh;
    }
    SyncDir(file.parent_path());
    return r;
}

bool KeepGoodCopy(sqlite3* source, std::mutex* sourceMutex, const fs::path& file, const CopyBudget& budget,
                  std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // Runs one call under the mutex and lets go at once, so other users of the connection get
    // their turn between steps.
    auto locked = [sourceMutex](auto&& fn) {
        if (!sourceMutex) return fn();
        std::lock_guard lock(*sourceMutex);
        return fn();
    };
    const int64_t bytes = locked([source] {
        sqlite3_stmt* s = nullptr;
        int64_t pages = 0, size = 0;
        if (sqlite3_prepare_v2(source,
                               "SELECT page_count, page_size FROM pragma_page_count, pragma_page_size", -1,
                               &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            pages = sqlite3_column_int64(s, 0);
            size = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
        return pages * size;
    });
    if (bytes > budget.maxBytes)
        return fail("it holds " + std::to_string(bytes >> 20) + " MB, more than a copy may take");

    const fs::path fresh = WithSuffix(file, ".bak-new");
    std::error_code ec;
    // A journal or log left by an earlier attempt would otherwise be taken as belonging to the new
    // file.
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) fs::remove(WithSuffix(fresh, extra), ec);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(fresh.c_str(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        store_faults::VfsName()) != SQLITE_OK) {
        std::string reason = ErrorOf(dest, SQLITE_CANTOPEN);
        sqlite3_close(dest);
        return fail("cannot create " + fresh.string() + ": " + reason);
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    // A failed init returns null and leaves its error on the destination; the loop is then skipped
    // and this code becomes the reason.
    int rc = backup ? SQLITE_OK : sqlite3_errcode(dest);
    const double start = Clock::SteadySeconds();
    const double allowed = std::chrono::duration<double>(budget.time).count();
    // SQLITE_OK means pages remain, and busy or locked is retried after the pause. With 4096-byte
    // pages and the default budget, 64 MB is 16384 pages, or 256 steps and about half a second of
    // pauses. Writes from another connection can make SQLite start the copy over, so the time
    // limit also bounds that.
    while (backup) {
        rc = locked([&] { return sqlite3_backup_step(backup, budget.pagesPerStep); });
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        if (Clock::SteadySeconds() - start > allowed) {
            // SQLITE_INTERRUPT serves as the mark for running out of time, which picks the message
            // below.
            rc = SQLITE_INTERRUPT;
            break;
        }
        std::this_thread::sleep_for(budget.pause);
    }
    if (backup) {
        const int finish = locked([backup] { return sqlite3_backup_finish(backup); });
        // Finish can report an error of its own, but it replaces only a success, so an earlier
        // failure or timeout keeps its code.
        if (rc == SQLITE_DONE && finish != SQLITE_OK) rc = finish;
    }
    std::string reason = rc == SQLITE_INTERRUPT ? "it took longer than a copy may take" : sqlite3_errstr(rc);
    // A copy stands alone, with no log of its own beside it, so it can be checked and copied as a
    // plain file.
    if (rc == SQLITE_DONE &&
        sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        rc = SQLITE_ERROR;
        reason = ErrorOf(dest, rc);
    }
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) {
        for (const char* extra : {"", "-journal", "-wal", "-shm"}) fs::remove(WithSuffix(fresh, extra), ec);
        return fail(reason);
    }
    if (std::string problem = QuickCheck(fresh); !problem.empty()) {
        fs::remove(fresh, ec);
        return fail("the copy does not check out: " + problem);
    }
    const std::vector<fs::path> copies = GoodCopies(file);
    // The older copy moves first, replacing the oldest. A kill between the two renames leaves no
    // .bak1, but .bak2 is still there for mending to find. Only the second rename decides the
    // result, as it resets ec.
    if (fs::exists(copies[0], ec)) fs::rename(copies[0], copies[1], ec);
    fs::rename(fresh, copies[0], ec);
    if (ec) return fail("cannot rename " + fresh.string() + ": " + ec.message());
    SyncDir(file.parent_path());
    return true;
}

}  // namespace engine::store
