// The engine log: levelled lines to stderr and to any number of sinks (tests capture it).
// Any thread may write; sinks are called under one lock.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Lines below the threshold are dropped before any sink sees them.
    static void SetThreshold(LogLevel level);
    static LogLevel Threshold();
    // stderr output can be switched off (the headless runner keeps stdout/stderr for its own use).
    static void SetConsole(bool enabled);
    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static bool ParseLevel(std::string_view text, LogLevel& out);
    static const char* LevelName(LogLevel level);
};

}  // namespace engine
