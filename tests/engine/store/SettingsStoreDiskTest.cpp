// The store on a disk that refuses writes (full, failing, or locked by another program): nothing
// the game set is lost while the process lives, the player is told once, and everything reaches
// the file, whole, once the disk takes writes again - on a later frame or at close.
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreFaults.h"
#include "tests/support/Harness.h"
#include "tests/support/StoreFiles.h"

using namespace engine;
using namespace testing_support;
using Notice = SettingsStore::Notice;

namespace {

class FailingDisk : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Only the game's own writes count; the worker's checkpoints come and go with the clock.
        store_faults::SetWriteHook([this, game = std::this_thread::get_id()](const store_faults::Write&) {
            if (std::this_thread::get_id() != game) return store_faults::Verdict::Proceed;
            ++writes_;
            if (failFrom_ > 0 && writes_ >= failFrom_ && (failCount_ < 0 || writes_ < failFrom_ + failCount_))
                return verdict_.load();
            return store_faults::Verdict::Proceed;
        });
        SettingsStore::SetNoticeListener([this](Notice n, const SettingsStore&) { notices_.push_back(n); });
        store_ = SettingsStore::Open(file_);
    }
    void TearDown() override {
        store_.reset();
        SettingsStore::SetNoticeListener(nullptr);
        store_faults::SetWriteHook(nullptr);
        EngineTest::TearDown();
    }
    // From the next write on, every write fails (or only `count` of them).
    void Fail(store_faults::Verdict verdict = store_faults::Verdict::DiskFull, int count = -1) {
        verdict_ = verdict;
        failFrom_ = writes_ + 1;
        failCount_ = count;
    }
    void Free() { failFrom_ = 0; }
    // A frame a little more than a second of wall time after the last refusal: the store's retry.
    void NextRetry() {
        Clock::Advance(1.1);
        StepFrames(1);
    }
    std::string Stored(const std::string& key) const {
        auto rows = StoredRows(file_);
        return rows.count(key) ? rows.at(key) : "(absent)";
    }

    const std::filesystem::path file_ = data_ / "settings.sqlite";
    std::unique_ptr<SettingsStore> store_;
    std::atomic<int> writes_{0}, failFrom_{0}, failCount_{-1};
    std::atomic<store_faults::Verdict> verdict_{store_faults::Verdict::DiskFull};
    std::vector<Notice> notices_;
};

TEST_F(FailingDisk, RefusedWritesAreKeptAndReadAndSavedWholeOnceTheDiskTakesThemAgain) {
    for (auto verdict : {store_faults::Verdict::DiskFull, store_faults::Verdict::IoError}) {
        SCOPED_TRACE(verdict == store_faults::Verdict::DiskFull ? "disk full" : "I/O error");
        store_->SetString("gold", "100");
        notices_.clear();
        Fail(verdict);
        store_->SetString("gold", "18100");
        {
            SettingsStore::Transaction grant(*store_);
            store_->SetString("diamond", "3");
            store_->SetString("1", "1_1_3_0");
        }
        store_->SetInt("KetCount", 1);
        EXPECT_EQ(store_->GetString("gold"), "18100");
        EXPECT_EQ(store_->GetString("diamond"), "3");
        EXPECT_EQ(store_->GetInt("KetCount"), 1);
        EXPECT_EQ(store_->unsavedCount(), 4u);
        EXPECT_EQ(Stored("gold"), "100");
        EXPECT_EQ(notices_, std::vector<Notice>{Notice::WritesFailing}) << "told once, not per write";
        EXPECT_TRUE(log_.Contains(file_.string() + " refused a write"));

        NextRetry();  // still refused
        EXPECT_EQ(store_->unsavedCount(), 4u);
        Free();
        StepFrames(1);  // not a second since the last try yet
        EXPECT_EQ(store_->unsavedCount(), 4u);
        NextRetry();
        EXPECT_EQ(store_->unsavedCount(), 0u);
        EXPECT_EQ(Stored("gold"), "18100");
        EXPECT_EQ(Stored("diamond"), "3");
        EXPECT_EQ(Stored("1"), "1_1_3_0");
        EXPECT_EQ(Stored("KetCount"), "1");
        EXPECT_EQ(notices_, (std::vector<Notice>{Notice::WritesFailing, Notice::WritesSaved}));
    }
}

// A grant whose commit is cut by an error at any one of its writes is on the disk whole or not
// at all, and whole once the disk recovers.
TEST_F(FailingDisk, AGrantCutAtAnyOfItsWritesNeverReachesTheDiskHalfDone) {
    auto grant = [this](int round) {
        SettingsStore::Transaction t(*store_);
        store_->SetString("diamond", std::to_string(500 - round));
        for (int k = 0; k < 40; ++k)
            store_->SetString("song" + std::to_string(k), std::string(200, 'a' + round % 26));
    };
    grant(0);
    const int perGrant = [&] {
        const int before = writes_;
        grant(1);
        return writes_ - before;
    }();
    ASSERT_GT(perGrant, 2);
    for (int n = 0; n < perGrant; ++n) {
        SCOPED_TRACE("write " + std::to_string(n + 1) + " of the grant fails");
        const int round = n + 2;
        failFrom_ = writes_ + n + 1;
        failCount_ = 1;
        grant(round);
        auto rows = StoredRows(file_);
        const bool whole = rows.at("diamond") == std::to_string(500 - round);
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(rows.at("song" + std::to_string(k)) == std::string(200, 'a' + round % 26), whole) << k;
        NextRetry();
        EXPECT_EQ(store_->unsavedCount(), 0u);
        EXPECT_EQ(Stored("diamond"), std::to_string(500 - round));
    }
}

TEST_F(FailingDisk, AtCloseTheUnsavedValuesAreTriedOnceMore) {
    Fail();
    store_->SetString("gold", "18000");
    Free();
    store_.reset();
    EXPECT_EQ(Stored("gold"), "18000");
}

TEST_F(FailingDisk, ValuesTheDiskNeverTookAreNamedInTheLogAtClose) {
    Fail();
    store_->SetString("gold", "18000");
    store_.reset();
    EXPECT_TRUE(log_.Contains("1 values could not be saved to " + file_.string()));
    EXPECT_TRUE(log_.Contains("): gold"));
}

// Another program holding the file's write lock must not freeze frames or alarm the player: the
// write waits in memory and lands once the lock is gone.
TEST_F(FailingDisk, ALockHeldByAnotherProgramIsWaitedOutOnLaterFrames) {
    store_->SetString("gold", "1");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store_->SetString("gold", "2");
    EXPECT_EQ(store_->GetString("gold"), "2");
    EXPECT_EQ(store_->unsavedCount(), 1u);
    EXPECT_TRUE(notices_.empty());
    NextRetry();
    EXPECT_EQ(store_->unsavedCount(), 1u);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    NextRetry();
    EXPECT_EQ(store_->unsavedCount(), 0u);
    EXPECT_EQ(Stored("gold"), "2");
    EXPECT_TRUE(notices_.empty());
}

}  // namespace
