// The game's levelled log: "[DEBUG]--", "[INFO]--", "[WARN]--", "[ERROR]--" prefixes above one
// global threshold `DebugLevel`, written to the engine log. Main thread only.
#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "engine/text/Format.h"

enum class EDebugLevel { None = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Exception = 5 };

class GunGameLog {
public:
    // A message of level L is written when DebugLevel <= L.
    static inline EDebugLevel DebugLevel = EDebugLevel::Debug;

    static void Debug(std::string_view message);
    static void Info(std::string_view message);
    static void Warn(std::string_view message);
    static void Error(std::string_view message);

    // Composite-formatted forms ("{0}" placeholders); the text is built only when it is written.
    template <class A, class... Rest>
    static void Debug(std::string_view format, const A& a, const Rest&... rest) {
        if (Passes(EDebugLevel::Debug)) Debug(engine::text::Format(format, a, rest...));
    }
    template <class A, class... Rest>
    static void Info(std::string_view format, const A& a, const Rest&... rest) {
        if (Passes(EDebugLevel::Info)) Info(engine::text::Format(format, a, rest...));
    }
    template <class A, class... Rest>
    static void Warn(std::string_view format, const A& a, const Rest&... rest) {
        if (Passes(EDebugLevel::Warn)) Warn(engine::text::Format(format, a, rest...));
    }
    template <class A, class... Rest>
    static void Error(std::string_view format, const A& a, const Rest&... rest) {
        if (Passes(EDebugLevel::Error)) Error(engine::text::Format(format, a, rest...));
    }

    // Kept for callers that hand exceptions over; it writes nothing.
    static void Exception(const std::exception&) {}

private:
    static bool Passes(EDebugLevel level) { return static_cast<int>(DebugLevel) <= static_cast<int>(level); }
};
