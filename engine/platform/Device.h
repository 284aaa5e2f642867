// Facts about the device the game runs on: the engine's language enumeration and its names, the
// memory size and a stable unique id. Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

enum class SystemLanguage : int32_t {
    // clang-format off
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English,
    Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian,
    Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian,
    SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
    ChineseSimplified, ChineseTraditional, Unknown
    // clang-format on
};

// "English", "ChineseSimplified", ...; "Unknown" for Unknown.
std::string_view SystemLanguageName(SystemLanguage language);
// The enumerator of that exact name; nothing for other texts.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);

// Physical memory in megabytes.
int64_t SystemMemoryMegabytes();
// A stable id of this machine: a digest of the system's machine id, never the id itself; ""
// when there is none.
std::string DeviceUniqueIdentifier();

}  // namespace engine::platform
