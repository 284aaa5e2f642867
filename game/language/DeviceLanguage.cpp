/*
 * Turns the environment's locale settings into a language name such as "French".
 * DeviceLanguageName picks the variable and LanguageNameForLocale cuts its value down to language
 * and region, then looks the language up. No state is kept.
 */
#include "game/language/DeviceLanguage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/text/Ascii.h"

namespace {

struct Mapping {
    std::string_view code;
    std::string_view name;
};

// Codes must be lower case, as they are compared with lower-cased input. Several codes may share a
// name ("he" and "iw"). Chinese is absent because its name depends on the region.
constexpr Mapping kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},     {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},    {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},    {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},     {"de", "German"},        {"el", "Greek"},
    {"he", "Hebrew"},        {"iw", "Hebrew"},     {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},    {"nb", "Norwegian"},
    {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},    {"sh", "SerboCroatian"}, {"hr", "SerboCroatian"},
    {"sr", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},     {"es", "Spanish"},
    {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},       {"uk", "Ukrainian"},
    {"vi", "Vietnamese"},
};

}  // namespace

std::string LanguageNameForLocale(std::string_view locale) {
    // "pt_BR.UTF-8@euro" → language "pt", region "br"; LANGUAGE may list several ("fr:en").
    locale = locale.substr(0, locale.find(':'));
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Tested after the cuts, so "C.UTF-8" has become "C" and gives English.
    if (locale.empty() || locale == "C" || locale == "POSIX") return "English";
    const size_t sep = locale.find_first_of("_-");
    const std::string lang = engine::text::AsciiLower(locale.substr(0, sep));
    const std::string region =
        sep == std::string_view::npos ? "" : engine::text::AsciiLower(locale.substr(sep + 1));
    // The region chooses the script: "zh_TW" gives ChineseTraditional, "zh-Hans"
    // ChineseSimplified, and plain "zh" just Chinese.
    if (lang == "zh") {
        if (region == "tw" || region == "hk" || region == "mo" || region == "hant")
            return "ChineseTraditional";
        if (region == "cn" || region == "sg" || region == "hans") return "ChineseSimplified";
        return "Chinese";
    }
    for (const auto& m : kLanguages)
        if (m.code == lang) return std::string(m.name);
    // A well-formed but unlisted code ends here, whereas an empty locale gives English.
    return "Unknown";
}

std::string DeviceLanguageName() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // An empty variable counts as unset: with LANGUAGE empty and only LANG set to
        // "fr_FR.UTF-8", the result is French. The first non-empty one decides, even if its answer
        // is "Unknown".
        if (value && *value) return LanguageNameForLocale(value);
    }
    return "English";
}
