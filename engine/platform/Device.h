// Facts about the device the game runs on: its UI language (from the locale environment, as the
// engine's SystemLanguage enumeration), its memory and a stable unique id. Tests may pin the
// language. Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

enum class SystemLanguage : int32_t {
    Arabic, Chinese, ChineseSimplified, ChineseTraditional, Czech, Danish, Dutch, English, Finnish,
    French, German, Greek, Hebrew, Hindi, Hungarian, Indonesian, Italian, Japanese, Korean,
    Norwegian, Polish, Portuguese, Romanian, Russian, Spanish, Swedish, Thai, Turkish, Ukrainian,
    Vietnamese, Unknown
};

// "English", "ChineseSimplified", ...; "Unknown" for Unknown.
std::string_view SystemLanguageName(SystemLanguage language);
// The enumerator of that exact name; nothing for other texts.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);

// LC_ALL, LC_MESSAGES, then LANG: "zh_CN" → ChineseSimplified, "zh_TW" → ChineseTraditional,
// "zh" → Chinese, "de_DE.UTF-8" → German; C/POSIX or an unlisted language → Unknown.
SystemLanguage DeviceLanguage();
SystemLanguage LanguageFromLocale(std::string_view locale);
// Pins DeviceLanguage (nothing restores the environment's answer).
void SetDeviceLanguage(std::optional<SystemLanguage> language);

// Physical memory in megabytes.
int64_t SystemMemoryMegabytes();
// A stable id of this machine (the system's machine id); "" when there is none.
std::string DeviceUniqueIdentifier();

}  // namespace engine::platform
