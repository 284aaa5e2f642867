// The shipped executable against its data directory: a second game on the same directory is
// refused while the first runs; a read-only or full directory stops the start with a message that
// names it; a damaged profile is mended at start (restored from its good copy, or set aside and
// named) and the run goes on.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/store/SettingsStore.h"
#include "tests/support/Harness.h"
#include "tests/support/StoreFiles.h"

using namespace testing_support;

namespace {

// The child's exit code when its mount could not be set up, distinct from the game's expected 0
// and 1 and from 126 and 127 below, so a test can skip instead of fail.
constexpr int kCannotMount = 77;

class DataDirTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto packaged = BuildDir() / "packaged";
        ASSERT_TRUE(std::filesystem::exists(packaged / "settings.json")) << "content not packed";
        auto doc = nlohmann::json::parse(ReadFile(packaged / "settings.json"));
        if (doc.contains("revenue")) doc["revenue"]["configHost"] = "";
        settings_ = data_ / "settings.json";
        WriteFile(settings_, doc.dump());
    }
    void TearDown() override {
        // Also cleans up when an assertion left the test early. The guard matters: kill with pid
        // -1 would signal every process this user may signal.
        if (first_ > 0) {
            kill(first_, SIGKILL);
            waitpid(first_, nullptr, 0);
        }
        EngineTest::TearDown();
    }

    // Starts the game on `dir` (stderr to `err`); `mount` runs first in the child, in a mount
    // namespace of its own, and may refuse with kCannotMount.
    pid_t Start(const std::filesystem::path& dir, const std::filesystem::path& err,
                std::vector<std::string> extra, const std::function<bool()>& mount = {}) {
        std::vector<std::string> all = {(BuildDir() / "bin/shooter").string(),
                                        "--headless",
                                        "--log-level",
                                        "warning",
                                        "--data-dir",
                                        dir.string(),
                                        "--settings",
                                        settings_.string(),
                                        "--content",
                                        (BuildDir() / "packaged").string()};
        all.insert(all.end(), extra.begin(), extra.end());
        // The argument strings are built before the fork, so the child only has to point at them.
        const pid_t pid = fork();
        if (pid == 0) {
            // Order matters: unshare gives the child its own mount namespace, then marking
            // everything under "/" private stops its mounts from spreading back to the host. Only
            // then does the case mount its file system, which goes away with the namespace when
            // the child ends, so nothing needs unmounting.
            if (mount && (unshare(CLONE_NEWNS) != 0 ||
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mount()))
                _exit(kCannotMount);
            if (!std::freopen(err.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
                _exit(126);
            std::vector<char*> argv;
            // The pointers refer into the strings of `all`, which must stay unchanged until execv;
            // the list has to end in a null pointer.
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit avoids running the test program's exit handlers
            // and flushing its copied buffers in the child.
            _exit(127);
        }
        return pid;
    }
    struct Run {
        int code = -1;
        std::string err;
    };
    Run Shooter(const std::filesystem::path& dir, std::vector<std::string> extra = {"--frames", "5"},
                const std::function<bool()>& mount = {}) {
        const auto err = data_ / "stderr.txt";
        const pid_t pid = Start(dir, err, std::move(extra), mount);
        int status = 0;
        waitpid(pid, &status, 0);
        // A game ended by a signal gives -1, so a crash cannot pass for an exit code a test
        // expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err)};
    }

    std::filesystem::path settings_;
    pid_t first_ = -1;
};

TEST_F(DataDirTest, ASecondGameOnTheSameDirectoryIsRefusedWhileTheFirstRuns) {
    const auto dir = data_ / "profile";
    // Long enough that the first game is still running when the second one starts.
    first_ = Start(dir, data_ / "first.txt", {"--seconds", "100000"});
    // The first game takes the lock before it creates the profile.
    ASSERT_TRUE(StepUntilReal([&] { return std::filesystem::exists(dir / "settings.sqlite"); }, 60));
    const Run second = Shooter(dir);
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("another game is already running on the data directory " + dir.string()),
              std::string::npos)
        << second.err;
    // SIGKILL leaves the game no chance to clean up, so the third run shows that the lock does not
    // outlive its process. waitpid makes sure the process has ended before that run starts.
    kill(first_, SIGKILL);
    waitpid(first_, nullptr, 0);
    // The pid has been reaped and may be reused, so TearDown must not signal it.
    first_ = -1;
    // Gone however it ended, the first game leaves the directory free.
    const Run third = Shooter(dir);
    EXPECT_EQ(third.code, 0) << third.err;
}

TEST_F(DataDirTest, AReadOnlyOrFullDirectoryStopsTheStartNamingIt) {
    const auto dir = data_ / "disk";
    // The mount point has to exist before a child can mount over it.
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::function<bool()> mount;
    };
    const Case cases[] = {
        {"read-only", [&] { return ::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0; }},
        {"full",
         [&] {
             if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
             std::ofstream fill(dir / "filler", std::ios::binary);
             const std::string block(4096, 'x');
             // Writes 4096-byte blocks until one fails; 64k has room for at most 16. Flushing each
             // time brings the failure out at once instead of leaving it in the stream's buffer.
             while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
             }
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile directory lies inside the mount and does not exist yet, so the game meets
        // the refusal while setting it up. stderr.txt lies outside the mount and stays writable.
        const Run run = Shooter(dir / "profile", {"--frames", "5"}, c.mount);
        if (run.code == kCannotMount) GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN)";
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find((dir / "profile").string()), std::string::npos) << run.err;
    }
}

TEST_F(DataDirTest, ADamagedProfileIsMendedAtStartAndTheRunGoesOn) {
    for (const bool withCopy : {true, false}) {
        SCOPED_TRACE(withCopy ? "with a good copy" : "without one");
        const auto dir = data_ / (withCopy ? "restored" : "fresh");
        {
            // The inner scope ends the store's life before the file is damaged, so the damage is
            // not done beneath an open store.
            auto s = engine::SettingsStore::Open(dir / "settings.sqlite");
            s->SetString("gold", "25500");
            if (withCopy) s->KeepGoodCopy();
        }
        DamagePage(dir / "settings.sqlite", 1);
        const Run run = Shooter(dir);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find((dir / "settings.sqlite").string() + " was damaged"), std::string::npos)
            << run.err;
        // Checks only the start of the set-aside name, since what follows "damaged-" is not fixed
        // here.
        EXPECT_NE(run.err.find("kept as " + (dir / "settings.sqlite.damaged-").string()), std::string::npos)
            << run.err;
        auto s = engine::SettingsStore::Open(dir / "settings.sqlite");
        // With a good copy the saved 25500 comes back; without one the key is absent and reads as
        // empty, which shows a new profile was started.
        EXPECT_EQ(s->GetString("gold"), withCopy ? "25500" : "")
            << "the game must not run on the damaged file";
    }
}

}  // namespace
