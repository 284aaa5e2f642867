// The persistent store behind the player's profile: typed values, persistence across reopen, and
// no lost or torn value when the process is killed in the middle of writing.
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/SettingsStore.h"
#include "tests/support/Harness.h"
#include "tests/support/StoreFiles.h"

using namespace engine;
using testing_support::TempDir;

// Getters do not convert between types. The fallbacks are picked so that a conversion would show:
// 0.25 cut to an int would give 0, not -1, and the leading 3 of the date text would give 3, not 9.
TEST(SettingsStore, ValuesKeepTheirTypeAndAWrongTypeReadsTheFallback) {
    auto s = SettingsStore::OpenInMemory();
    s->SetInt("KetCount", 3);
    s->SetFloat("MusicVolume", 0.25f);
    s->SetString("FirstPlayDate", "3/15/2026");
    EXPECT_EQ(s->GetInt("KetCount"), 3);
    EXPECT_FLOAT_EQ(s->GetFloat("MusicVolume", 1), 0.25f);
    EXPECT_EQ(s->GetString("FirstPlayDate"), "3/15/2026");
    EXPECT_EQ(s->GetInt("MusicVolume", -1), -1);
    EXPECT_EQ(s->GetString("KetCount", "none"), "none");
    EXPECT_FLOAT_EQ(s->GetFloat("FirstPlayDate", 9), 9);
    EXPECT_EQ(s->GetInt("missing", 42), 42);
    s->SetString("KetCount", "now text");  // a key may change type
    EXPECT_EQ(s->GetString("KetCount"), "now text");
    EXPECT_TRUE(s->HasKey("KetCount"));
    s->DeleteKey("KetCount");
    EXPECT_FALSE(s->HasKey("KetCount"));
}

// The first store is closed by its scope before the second opens, so every value read back comes
// from the file. The values sit at awkward edges: a key made of digits, non-Latin text in key and
// value, a tiny negative float that rounding to a few decimals would turn into zero, and the
// largest 32-bit int.
TEST(SettingsStore, ValuesSurviveReopenAndUnicodeKeysAndTexts) {
    TempDir dir;
    const auto file = dir / "settings.sqlite";
    {
        auto s = SettingsStore::Open(file);
        s->SetString("12", "12_1_3_900");
        s->SetString("名字", "العربية ✓");
        s->SetFloat("f", -1.5e-7f);
        s->SetInt("big", 2147483647);
    }
    auto s = SettingsStore::Open(file);
    EXPECT_EQ(s->GetString("12"), "12_1_3_900");
    EXPECT_EQ(s->GetString("名字"), "العربية ✓");
    EXPECT_FLOAT_EQ(s->GetFloat("f"), -1.5e-7f);
    EXPECT_EQ(s->GetInt("big"), 2147483647);
}

// A plain file stands where the store's directory would have to be, so the path can't be created.
// Open must throw a std::runtime_error with the full path in its text; another exception type
// would pass the handler and fail the test.
TEST(SettingsStore, APlaceThatCannotHoldAStoreIsAClearErrorNamingIt) {
    TempDir dir;
    testing_support::WriteFile(dir / "file", "x");
    try {
        SettingsStore::Open(dir / "file" / "settings.sqlite");
        FAIL() << "opened a store under a plain file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "file" / "settings.sqlite").string()), std::string::npos)
            << e.what();
    }
}

TEST(SettingsStore, ATransactionReachesTheFileWholeAndSeesItsOwnSets) {
    TempDir dir;
    const auto file = dir / "settings.sqlite";
    auto s = SettingsStore::Open(file);
    s->SetString("diamond", "500");
    s->SetInt("old", 1);
    {
        SettingsStore::Transaction grant(*s);
        s->SetString("diamond", "440");
        s->SetString("2", "2_1_0_0");
        s->DeleteKey("old");
        // Reads inside the scope see the pending sets and the pending delete, although the file
        // still holds the old rows.
        EXPECT_EQ(s->GetString("diamond"), "440");
        EXPECT_EQ(s->GetString("2"), "2_1_0_0");
        EXPECT_FALSE(s->HasKey("old"));
        // Nothing of it is on the disk before it ends.
        const auto rows = testing_support::StoredRows(file);
        EXPECT_EQ(rows.at("diamond"), "500");
        EXPECT_FALSE(rows.count("2"));
        EXPECT_TRUE(rows.count("old"));
    }
    // The store is still open here, so the rows must have been written by the end of the
    // transaction and not by closing the store.
    const auto rows = testing_support::StoredRows(file);
    EXPECT_EQ(rows.at("diamond"), "440");
    EXPECT_EQ(rows.at("2"), "2_1_0_0");
    EXPECT_FALSE(rows.count("old"));
}

TEST(SettingsStore, RollbacksAndExceptionsDropTheSetsOfTheirOwnScopeOnly) {
    struct Case {
        const char* name;
        void (*run)(SettingsStore& s);
        int outer, inner;  // what "outer" and "inner" read afterwards (0: never set)
    };
    const Case cases[] = {
        {"inner rolled back, outer kept",
         [](SettingsStore& s) {
             SettingsStore::Transaction outer(s);
             s.SetInt("outer", 1);
             SettingsStore::Transaction inner(s);
             s.SetInt("inner", 2);
             // Only the inner set is dropped. The outer scope ends afterwards in the normal way
             // and still commits its 1.
             inner.Rollback();
             EXPECT_EQ(s.GetInt("inner"), 0);
         },
         1, 0},
        {"inner kept, outer rolled back",
         [](SettingsStore& s) {
             SettingsStore::Transaction outer(s);
             s.SetInt("outer", 1);
             {
                 SettingsStore::Transaction inner(s);
                 s.SetInt("inner", 2);
             }
             // Ending the inner scope keeps its value readable but doesn't make it final: the
             // outer rollback on the next line takes both away.
             EXPECT_EQ(s.GetInt("inner"), 2);
             outer.Rollback();
         },
         0, 0},
        {"an exception through both",
         [](SettingsStore& s) {
             try {
                 SettingsStore::Transaction outer(s);
                 s.SetInt("outer", 1);
                 SettingsStore::Transaction inner(s);
                 s.SetInt("inner", 2);
                 // Unwinding destroys inner first, then outer, and nobody calls Rollback. The
                 // expected 0, 0 therefore depends on the destructor treating an exit by exception
                 // differently from a normal one.
                 throw std::runtime_error("bad table text");
             } catch (const std::runtime_error&) {
             }
         },
         0, 0},
        {"an exception caught inside the outer one",
         [](SettingsStore& s) {
             // The handler sits inside this scope, so only inner is unwound by the exception;
             // outer ends normally and commits, giving 1, 0.
             SettingsStore::Transaction outer(s);
             s.SetInt("outer", 1);
             try {
                 SettingsStore::Transaction inner(s);
                 s.SetInt("inner", 2);
                 throw std::runtime_error("bad table text");
             } catch (const std::runtime_error&) {
             }
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            auto s = SettingsStore::Open(dir / "settings.sqlite");
            c.run(*s);
            EXPECT_EQ(s->GetInt("outer"), c.outer);
            EXPECT_EQ(s->GetInt("inner"), c.inner);
        }
        // The store is closed by now, so this checks the file itself. A missing row counts as 0,
        // matching what GetInt returned above for a key never set.
        const auto rows = testing_support::StoredRows(dir / "settings.sqlite");
        EXPECT_EQ(rows.count("outer") ? std::stoi(rows.at("outer")) : 0, c.outer);
        EXPECT_EQ(rows.count("inner") ? std::stoi(rows.at("inner")) : 0, c.inner);
    }
}

// Transactions end in reverse order of their start. One that ends before one inside it stops a
// debug build on the spot; a release build drops that one's sets and the store saves on: what the
// inner one kept and every set after it reach the file (left open, the outer one would hold them all
// in memory until the game quits).
TEST(SettingsStore, ATransactionEndedOutOfOrderStopsDebugBuildsAndLosesNothingElse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const auto file = dir / "settings.sqlite";
    auto s = SettingsStore::Open(file);
    auto outer = std::make_unique<SettingsStore::Transaction>(*s);
    s->SetInt("outer", 1);
    auto inner = std::make_unique<SettingsStore::Transaction>(*s);
    s->SetInt("inner", 2);
    EXPECT_DEBUG_DEATH(outer.reset(),
                       "contract broken: a store transaction ended before one started inside it");
    inner.reset();
    outer.reset();  // a debug build ends it here, in order
    s->SetInt("after", 3);
    const auto rows = testing_support::StoredRows(file);
    auto stored = [&](const char* key) { return rows.count(key) ? std::stoi(rows.at(key)) : 0; };
    EXPECT_EQ(stored("inner"), 2);
    EXPECT_EQ(stored("after"), 3);
#ifdef NDEBUG
    EXPECT_EQ(stored("outer"), 0) << "the one that ended out of order drops its own sets";
#else
    EXPECT_EQ(stored("outer"), 1);
#endif
}

#ifndef NDEBUG
// A transaction that outlives its store would end on freed memory.
TEST(SettingsStore, AStoreClosedInsideATransactionStopsDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto s = SettingsStore::OpenInMemory();
            auto t = std::make_unique<SettingsStore::Transaction>(*s);
            s.reset();
        },
        "contract broken: a settings store closed while a transaction on it is under way");
}
#endif

// A child writes an increasing counter under several keys as fast as it can, one set at a time and
// once more as one transaction, and tells the parent after each round; the parent kills it at a
// random moment. Every key must then hold the last round reported or the one in flight, never an
// older or a torn value, and the transaction's keys always agree.
TEST(SettingsStore, KilledWriterLosesNothingThatWasCommitted) {
    constexpr int kKeys = 5;
    std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 3; ++attempt) {
        TempDir dir;
        const auto file = dir / "settings.sqlite";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The fork comes before the store is opened, because an SQLite connection must not be
        // carried into a child process.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto s = SettingsStore::Open(file);
            for (int i = 1;; ++i) {
                // Each set stands alone, in key order, so a kill during round 8 can leave 8, 8, 7,
                // 7, 7.
                for (int k = 0; k < kKeys; ++k) s->SetInt("counter" + std::to_string(k), i);
                s->SetString("text", "round " + std::to_string(i));
                {
                    SettingsStore::Transaction grant(*s);
                    s->SetInt("grant_gold", i);
                    s->SetInt("grant_diamond", -i);
                    s->SetString("grant_song", std::to_string(i) + "_1_0_0");
                }
                // The round is reported only after all its sets and its transaction have ended, so
                // a number the parent reads is a lower bound for what the file must hold. _exit
                // keeps the child from running the test program's own exit handlers.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        // While the parent holds a write end, the draining loop below would never see end of file
        // and would hang.
        close(fds[1]);
        // The random moment is counted from the writer's first round, so a slow start on a busy
        // machine cannot kill it before it began.
        int last = 0, v;
        ASSERT_EQ(read(fds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 250));
        // SIGKILL can't be caught, so no destructor or close runs in the writer. Reports already
        // in the pipe outlive it, and the loop below drains them to find the last one.
        kill(pid, SIGKILL);
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);
        int status = 0;
        // Waiting makes sure the writer is gone, and its file locks with it, before the store is
        // reopened. A child that left through _exit would fail the next check.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto s = SettingsStore::Open(file);
        int previous = s->GetInt("counter0", -1);
        // One above the last report is allowed, since the kill may fall between a set and the
        // report of its round.
        EXPECT_TRUE(previous == last || previous == last + 1) << previous << " vs " << last;
        for (int k = 1; k < kKeys; ++k) {
            const int value = s->GetInt("counter" + std::to_string(k), -1);
            // Later keys may lag the one before by one round but never lead it. With last = 7, 8,
            // 8, 7, 7, 7 passes and 7, 8 fails; 8, 7, 6 is stopped by the lower bound below.
            EXPECT_TRUE(value == previous || value == previous - 1) << "key " << k << ": " << value;
            EXPECT_GE(value, last);
            previous = value;
        }
        const std::string text = s->GetString("text");
        EXPECT_TRUE(text == "round " + std::to_string(last) || text == "round " + std::to_string(last + 1)) << text;
        // A missing key reads as -1, which can't match because last is at least 1.
        const int gold = s->GetInt("grant_gold", -1);
        EXPECT_TRUE(gold == last || gold == last + 1) << gold << " vs " << last;
        // All three keys come from one round, such as 7, -7 and "7_1_0_0", so a half-applied
        // transaction would show as a mismatch.
        EXPECT_EQ(s->GetInt("grant_diamond", 1), -gold);
        EXPECT_EQ(s->GetString("grant_song"), std::to_string(gold) + "_1_0_0");
    }
}
