// The scripted session (ProfileSession.h) against crashes and bad disks at every single write it
// makes to the profile's files - the database, its log and the good copies, from the game's thread
// and the store's worker alike:
// - killed just before the N-th write of a step, for every N: after a restart the profile needs no
//   mending and reads as before or after the step's grant, never between; once the step's action
//   had returned, as after it (nothing committed is lost);
// - the disk full from the N-th write on, then space freed, or the N-th write alone failing: once
//   the store tried again, nothing at all is lost.
// Figures for the report are printed as "kill sweep: ..." and "disk sweep: ...".
#include <sched.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/core/Clock.h"
#include "tests/game/data/ProfileSession.h"

using namespace profile_test;
using engine::store_faults::Verdict;
using engine::store_faults::Write;

namespace {

class ProfileCrashSweep : public ProfileSession {};

TEST_F(ProfileCrashSweep, AKillAtAnyWriteLeavesEachGrantWholeOrAbsentAndLosesNothingCommitted) {
    const std::vector<Step> steps = Steps();
    Rows before = Stored(live_);
    int tried = 0, survived = 0, lost = 0;
    for (size_t j = 0; j < steps.size(); ++j) {
        struct Killed {
            int n;
            bool acted;
            std::filesystem::path dir;
        };
        std::vector<Killed> killed;
        for (int n = 1;; ++n) {
            const auto dir = work_ / ("step" + std::to_string(j) + "-kill" + std::to_string(n));
            CopyProfile(live_, dir);
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            const int status = InChild([&] {
                close(fds[0]);
                int writes = 0;
                engine::store_faults::SetWriteHook([&writes, n](const Write&) {
                    if (__atomic_add_fetch(&writes, 1, __ATOMIC_SEQ_CST) == n) kill(getpid(), SIGKILL);
                    return Verdict::Proceed;
                });
                OpenStore(dir);
                if (!steps[j].run()) return 2;
                if (write(fds[1], "a", 1) != 1) return 2;
                CloseStore();  // the close writes too
                return 0;
            });
            close(fds[1]);
            char acted = 0;
            const bool actionReturned = read(fds[0], &acted, 1) == 1;
            close(fds[0]);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;  // no N-th write in this step
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << steps[j].name << ": the child failed before write " << n;
            killed.push_back({n, actionReturned, dir});
        }
        const Rows after = RunHere(steps[j]);
        for (const Killed& k : killed) {
            SCOPED_TRACE(std::string(steps[j].name) + ", killed before write " + std::to_string(k.n));
            ++tried;
            {
                auto s = engine::SettingsStore::Open(k.dir / "settings.sqlite");
                EXPECT_EQ(s->recovery().outcome, engine::store::Recovery::Outcome::Healthy)
                    << s->recovery().problem;
            }
            for (const auto& copy : engine::store::GoodCopies(k.dir / "settings.sqlite")) {
                if (std::filesystem::exists(copy)) {
                    EXPECT_EQ(engine::store::QuickCheck(copy), "") << copy;
                }
            }
            const Rows got = Stored(k.dir);
            const auto keys = GrantKeys({&before, &after, &got});
            const auto toAfter = Differences(got, after, keys);
            const auto toBefore = Differences(got, before, keys);
            const bool ok = toAfter.empty() || (!k.acted && toBefore.empty());
            if (ok) {
                ++survived;
                continue;
            }
            lost += static_cast<int>(std::min(toAfter.size(), k.acted ? toAfter.size() : toBefore.size()));
            std::string why;
            for (const auto& d : toAfter) why += "\n  " + d;
            ADD_FAILURE() << (k.acted ? "the step had returned, but the profile lacks:"
                                      : "torn between grants:")
                          << why;
        }
        before = after;
    }
    std::printf("kill sweep: %d kill points tried, %d survived, %d values lost or torn\n", tried, survived,
                lost);
    EXPECT_GT(tried, 0);
    // What the session did, so a step that silently did nothing cannot pass as survived.
    EXPECT_EQ(before.at("2"), "2_1_0_0");
    EXPECT_EQ(before.at("1"), "1_1_3_0");
    EXPECT_EQ(before.at("KetCount"), "0");
    EXPECT_EQ(before.at("GunData_0"), "4");
    EXPECT_EQ(before.at("GunData_1"), "-1");
    EXPECT_EQ(before.at("CurMaxGunLv"), "4");
    EXPECT_EQ(before.at("DailyLoginDay"), "2");
    EXPECT_EQ(before.at("dailyLoginDate"), "3/15/2026");
}

// The disk refuses writes from the N-th of a step on (full) or only the N-th (a failing sector);
// then the game goes on a second and tries again. The profile must then be exactly the one an
// untroubled step leaves.
TEST_F(ProfileCrashSweep, ADiskThatRefusesAnyWriteLosesNothingOnceItTakesWritesAgain) {
    const std::vector<Step> steps = Steps();
    int tried = 0, whole = 0, lost = 0;
    for (size_t j = 0; j < steps.size(); ++j) {
        struct Trial {
            int n;
            Verdict verdict;
            std::filesystem::path dir;
        };
        std::vector<Trial> trials;
        for (Verdict verdict : {Verdict::DiskFull, Verdict::IoError}) {
            const bool full = verdict == Verdict::DiskFull;
            for (int n = 1;; ++n) {
                const auto dir =
                    work_ / ("step" + std::to_string(j) + (full ? "-full" : "-ioerror") + std::to_string(n));
                CopyProfile(live_, dir);
                const int status = InChild([&] {
                    std::atomic<int> writes{0};
                    std::atomic<bool> freed{false};
                    std::atomic<bool> reached{false};
                    engine::store_faults::SetWriteHook([&, n](const Write&) {
                        const int w = ++writes;
                        if (freed || w < n || (!full && w > n)) return Verdict::Proceed;
                        reached = true;
                        return verdict;
                    });
                    OpenStore(dir);
                    if (!steps[j].run()) return 2;
                    if (!reached) return 0;
                    const bool kept = engine::SettingsStore::Current().unsavedCount() > 0;
                    freed = true;
                    engine::Clock::Advance(1.1);
                    testing_support::StepFrames(1);
                    if (engine::SettingsStore::Current().unsavedCount() != 0) return 4;
                    CloseStore();
                    return kept ? 10 : 11;  // refused on the game's thread, or only the worker's
                });
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 10)
                    << steps[j].name << ", write " << n << ": the child ended with status " << status;
                trials.push_back({n, verdict, dir});
            }
        }
        const Rows after = RunHere(steps[j]);
        for (const Trial& t : trials) {
            SCOPED_TRACE(
                std::string(steps[j].name) +
                (t.verdict == Verdict::DiskFull ? ", disk full from write " : ", I/O error at write ") +
                std::to_string(t.n));
            ++tried;
            const Rows got = Stored(t.dir);
            std::set<std::string> all;
            for (const Rows* p : {&got, &after})
                for (const auto& [k, v] : *p) all.insert(k);
            const auto missing = Differences(got, after, all);
            if (missing.empty()) {
                ++whole;
                continue;
            }
            lost += static_cast<int>(missing.size());
            std::string why;
            for (const auto& d : missing) why += "\n  " + d;
            ADD_FAILURE() << "after the disk took writes again the profile differs:" << why;
        }
    }
    std::printf(
        "disk sweep: %d refused writes tried, %d ended with the whole profile saved, %d values lost\n", tried,
        whole, lost);
    EXPECT_GT(tried, 0);
}

// The same on a real disk that fills up while the game runs: a 1 MB tmpfs mounted in a mount
// namespace of the child's own (so it goes with the child however it ends), filled to the last
// byte before the session starts and emptied half-way through. Needs root; skipped elsewhere.
TEST_F(ProfileCrashSweep, ARealDiskThatFillsUpLosesNothingOnceSpaceIsFreed) {
    const std::vector<Step> steps = Steps();
    const auto disk = work_ / "small-disk";
    const auto report = work_ / "small-disk-profile.txt";
    std::filesystem::create_directories(disk);
    const int status = InChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
            std::fprintf(stderr, "cannot mount a small tmpfs: %s\n", std::strerror(errno));
            return 77;
        }
        CopyProfile(live_, disk / "profile");
        OpenStore(disk / "profile");
        const auto filler = disk / "filler";
        {
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
            }
        }
        for (size_t j = 0; j < steps.size(); ++j) {
            if (j == steps.size() / 2) {
                if (engine::SettingsStore::Current().unsavedCount() == 0) return 5;  // the disk never refused
                std::filesystem::remove(filler);
                engine::Clock::Advance(1.1);
                testing_support::StepFrames(1);
                if (engine::SettingsStore::Current().unsavedCount() != 0) return 6;
            }
            if (!steps[j].run()) return 2;
        }
        CloseStore();
        std::ofstream out(report);
        for (const auto& [k, v] : Stored(disk / "profile")) out << k << '\t' << v << '\n';
        return 0;
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN); the injected disk-full sweep "
                        "covers the rest";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;

    Rows expected;
    for (const Step& step : steps) expected = RunHere(step);
    Rows got;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        got[line.substr(0, tab)] = line.substr(tab + 1);
    }
    std::set<std::string> all;
    for (const Rows* p : {&got, &expected})
        for (const auto& [k, v] : *p) all.insert(k);
    EXPECT_EQ(Differences(got, expected, all), std::vector<std::string>{});
}

}  // namespace
