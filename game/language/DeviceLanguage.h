// The device's language as an engine language name ("English", "ChineseSimplified", "Chinese",
// "Japanese", "Unknown", ...), read from the POSIX locale settings of the session. Any thread.
#pragma once
#include <string>
#include <string_view>

// From LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the first that is set; "C"/"POSIX" count as English.
std::string DeviceLanguageName();
// The same mapping for one locale text such as "pt_BR.UTF-8" or "zh_TW".
std::string LanguageNameForLocale(std::string_view locale);
