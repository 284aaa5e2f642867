// What every test needs: a headless engine stepped with fixed frames, a private data directory, an
// in-memory settings store, the game's resource roots and a capture of the log. Each test case runs
// in its own process, so the engine singletons start clean for each.
#pragma once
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
// Runs a program (args[0] is its path) and waits for it: its exit code, -1 when it did not exit.
int RunProgram(const std::vector<std::string>& args);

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
// Steps until the predicate holds or `maxSeconds` of frames have run; true when it held.
template <class Pred>
bool StepUntil(Pred pred, float maxSeconds = 10.0f, float dt = 1.0f / 60.0f);
// For work that runs on other threads (network, child processes): steps frames paced by a short
// sleep until the predicate holds or `realSeconds` of wall time passed, so a loaded machine gets
// the time it needs instead of a frame count that runs out in a blink.
template <class Pred>
bool StepUntilReal(Pred pred, float realSeconds = 30.0f);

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
