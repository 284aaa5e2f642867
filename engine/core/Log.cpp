/*
 * Filters, prints and forwards log lines through one shared LogState. Write checks the threshold
 * without the lock, then holds the mutex while it prints and calls the sinks in the order they
 * were added, so their calls from different threads do not overlap. A sink must not log a line
 * that passes the threshold, nor call AddSink or RemoveSink: the mutex is not recursive.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    std::atomic<int> threshold{static_cast<int>(LogLevel::Info)};
    std::atomic<bool> console{true};
};
LogState& State() {
    static auto* s = new LogState;  // outlives every static that logs while it is destroyed
    return *s;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    // With the threshold at Off (4), even Error (3) is dropped.
    if (static_cast<int>(level) < s.threshold.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.mutex);
    if (s.console.load(std::memory_order_relaxed)) {
        // A string_view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    }
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

void Log::SetThreshold(LogLevel level) { State().threshold = static_cast<int>(level); }
LogLevel Log::Threshold() { return static_cast<LogLevel>(State().threshold.load()); }
void Log::SetConsole(bool enabled) { State().console = enabled; }

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    // Taking the lock means that no Write is still calling the sink once this returns.
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& e) { return e.first == id; });
}

// Case matters, and out keeps its old value when the text is unknown.
bool Log::ParseLevel(std::string_view t, LogLevel& out) {
    if (t == "debug") out = LogLevel::Debug;
    else if (t == "info") out = LogLevel::Info;
    else if (t == "warning" || t == "warn") out = LogLevel::Warning;
    else if (t == "error") out = LogLevel::Error;
    else if (t == "off" || t == "none") out = LogLevel::Off;
    else return false;
    return true;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Off: return "off";
    }
    return "?";
}

}  // namespace engine
