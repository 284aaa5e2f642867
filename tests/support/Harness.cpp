/*
 * Gives tests a known engine state, frame stepping, a log record and child programs. SetUp and
 * TearDown reset process-wide state, so cases sharing a process start alike. StepFrames and
 * StepSeconds do not advance the clock themselves, while StepWallSeconds moves it before each
 * frame. A child from StartProgram has to be reaped, which WaitProgram and StopProgram do.
 */
#include "tests/support/Harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>

#include "engine/assets/Resources.h"
#include "engine/core/Bytes.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"

namespace testing_support {

std::filesystem::path AssetsDir() {
    return SHOOTER_ASSETS_DIR;
}
std::filesystem::path SourceDir() {
    return SHOOTER_SOURCE_DIR;
}
std::filesystem::path BuildDir() {
    return SHOOTER_BUILD_DIR;
}
std::filesystem::path FixturesDir() {
    return SHOOTER_FIXTURES_DIR;
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("shooter-test-" + std::to_string(rd()));
        // False means the directory already exists and may belong to another test, so a new number
        // is drawn. Other failures throw, which ends the loop.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, std::string_view contents) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string ReadFile(const std::filesystem::path& file) {
    return engine::ReadFileText(file).value_or("");
}

LogCapture::LogCapture() {
    // The sink holds this, so the destructor has to remove it before the members go. The lock lets
    // other threads log while the test reads.
    sink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(engine::Log::LevelName(level)) + ": " + std::string(line));
    });
}

LogCapture::~LogCapture() {
    engine::Log::RemoveSink(sink_);
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

int LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) engine::Engine::Instance().Step(dt);
}

void StepSeconds(float seconds, float dt) {
    // Adding 0.5 rounds to the nearest frame: 1 s at dt 0.3 is 3.33, so 3 frames run. Truncation
    // alone could lose a frame to float error.
    int frames = static_cast<int>(seconds / dt + 0.5f);
    StepFrames(frames, dt);
}

void StepWallSeconds(float seconds, float dt) {
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) {
        engine::Clock::Advance(dt);
        engine::Engine::Instance().Step(dt);
    }
}

void EngineTest::SetUp() {
    // Whatever ran before in this process (a case run whole with others) leaves nothing behind.
    engine::Engine::Instance().Shutdown();
    engine::ResetStaticState();
    engine::Log::SetThreshold(engine::LogLevel::Debug);
    engine::Log::SetConsole(false);
    engine::Time::SetTimeScale(1);
    engine::Clock::Set(engine::DateTime::FromParts(2026, 3, 15, 10, 0, 0));
    engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
    // The sources first, then what the build generates (atlases, effect sounds).
    engine::Resources::SetRoots({AssetsDir() / "Resources", BuildDir() / "Resources"});
    engine::Resources::ClearCache();
}

void EngineTest::TearDown() {
    engine::Engine::Instance().Shutdown();
    engine::ResetStaticState();
    // A store a case opened on a file ends with it, its checkpointer thread too.
    engine::SettingsStore::SetCurrent(nullptr);
    if (HasFailure()) {
        auto lines = log_.Lines();
        std::string all;
        // With 200 lines this is 120, so the last 80 are shown; the condition keeps the unsigned
        // subtraction from wrapping when there are fewer.
        size_t from = lines.size() > 80 ? lines.size() - 80 : 0;
        for (size_t i = from; i < lines.size(); ++i) all += "  " + lines[i] + "\n";
        std::cerr << "--- last log lines ---\n" << all;
    }
}

pid_t StartProgram(const std::vector<std::string>& args, const ProgramIo& io) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), io.env.begin(), io.env.end());
    std::vector<char*> argv, envp;
    // argv and envp point into the strings of args and env, so env has to be complete first:
    // growing it later could move its strings.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    auto open = [](const std::filesystem::path& file) {
        // Close-on-exec drops this descriptor in the child, while the dup2 copy does not inherit
        // the flag and stays open. -1 leaves the stream inherited.
        return file.empty() ? -1 : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    };
    const int out = open(io.out), err = open(io.err);
    const pid_t pid = fork();
    if (pid == 0) {
        if (out >= 0) dup2(out, STDOUT_FILENO);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and the flushing of buffers copied from the parent. A
        // program that could not be executed shows up as exit code 127 in WaitProgram.
        _exit(127);
    }
    for (int fd : {out, err})
        if (fd >= 0) close(fd);
    return pid;
}

int WaitProgram(pid_t pid, float realSeconds) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t reaped = 0;
    // waitpid gives 0 while the child runs, its pid once it has ended and -1 on error; the last
    // two end the wait.
    if (!WaitUntilReal([&] { return (reaped = waitpid(pid, &status, WNOHANG)) != 0; }, realSeconds)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopProgram(pid_t pid, float graceSeconds) {
    // kill would take 0 as the whole process group and -1 as every process it may signal, so such
    // a pid must stop here.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    WaitProgram(pid, graceSeconds);
}

int RunProgram(const std::vector<std::string>& args, const ProgramIo& io, float realSeconds) {
    return WaitProgram(StartProgram(args, io), realSeconds);
}

}  // namespace testing_support
