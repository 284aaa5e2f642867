// What every test needs: a headless engine stepped with fixed frames, a private data directory, an
// in-memory settings store, the game's resource roots and a capture of the log. ctest runs each
// case in its own process; a binary run whole runs them in one, so the base fixture puts the scenes
// and the process-wide state (engine/core/StaticState.h) back before and after each case.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace testing_support {

// Resource and source locations baked in by the build.
std::filesystem::path AssetsDir();
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();
std::filesystem::path FixturesDir();

// A fresh directory under the system temp dir, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, std::string_view contents);
std::string ReadFile(const std::filesystem::path& file);
// Child programs (args[0] is the path). Everything is prepared before the fork, so the child runs
// nothing but exec: a forked copy of a threaded process may inherit a lock (the allocator's) that
// no thread of the copy will ever release.
struct ProgramIo {
    std::vector<std::string> env = {};         // "NAME=value" entries added to this process's environment
    std::filesystem::path out = {}, err = {};  // where standard output and error go; empty: inherited
};
// Starts a program: its pid, or -1 when it could not be started.
pid_t StartProgram(const std::vector<std::string>& args, const ProgramIo& io = {});
// Waits for a started program: its exit code, -1 when it did not exit normally or had to be killed
// once `realSeconds` of wall time passed.
int WaitProgram(pid_t pid, float realSeconds = 600);
// Asks a started program to end (SIGTERM), kills it after `graceSeconds` of wall time, and reaps it.
void StopProgram(pid_t pid, float graceSeconds = 10);
// Runs a program and waits for it as WaitProgram does.
int RunProgram(const std::vector<std::string>& args, const ProgramIo& io = {}, float realSeconds = 600);

// Every log line of the test's lifetime, with a search helper for asserting on them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear();

private:
    int sink_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Steps the engine with a fixed delta (1/60 s by default).
void StepFrames(int frames, float dt = 1.0f / 60.0f);
void StepSeconds(float seconds, float dt = 1.0f / 60.0f);
// Steps frames with the fake wall clock moving along with them, as it does in a window: for
// countdowns shown in real time (the lead-in before a play goes on).
void StepWallSeconds(float seconds, float dt = 1.0f / 60.0f);
// Steps until the predicate holds or `maxSeconds` of frames have run; true when it held. Only for
// what game time alone brings about (timers, animations, the play clock): work of other threads
// waits through StepUntilReal.
template <class Pred>
bool StepUntil(Pred pred, float maxSeconds = 10.0f, float dt = 1.0f / 60.0f);

// For work that runs on other threads (network, decoders, workers, child processes): steps frames
// until the predicate holds or `realSeconds` of wall time passed, so a loaded machine gets the time
// it needs instead of a frame count that runs out in a blink. True when the predicate held.
template <class Pred>
bool StepUntilReal(Pred pred, float realSeconds = 30.0f);
// Waits without stepping a frame until the predicate holds or `realSeconds` of wall time passed:
// for other threads and processes while the game stands still. True when the predicate held.
template <class Pred>
bool WaitUntilReal(Pred pred, float realSeconds = 30.0f);
// The same with the test's own frame, called as frame(dt): the engine and then a module stepped by
// hand, or frames in which no game time passes (dt 0).
template <class Pred, class Frame>
bool FramesUntilReal(Pred pred, Frame frame, float realSeconds = 30.0f, float dt = 1.0f / 60.0f);

// The base fixture: clean engine, in-memory store as Current, resource roots = assets/Resources
// then <build>/Resources (generated art and sounds),
// fake wall clock fixed at 2026-03-15 10:00 local, log captured and shown on failure.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir data_;
    LogCapture log_;
};

}  // namespace testing_support

#include "tests/support/Harness.inl"
