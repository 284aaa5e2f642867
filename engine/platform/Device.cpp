#include "engine/platform/Device.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace engine::platform {
namespace {

constexpr std::array<std::string_view, 31> kNames = {
    "Arabic", "Chinese", "ChineseSimplified", "ChineseTraditional", "Czech", "Danish", "Dutch", "English",
    "Finnish", "French", "German", "Greek", "Hebrew", "Hindi", "Hungarian", "Indonesian", "Italian",
    "Japanese", "Korean", "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "Spanish", "Swedish",
    "Thai", "Turkish", "Ukrainian", "Vietnamese", "Unknown"};

constexpr std::pair<std::string_view, SystemLanguage> kIsoCodes[] = {
    {"ar", SystemLanguage::Arabic},     {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},      {"en", SystemLanguage::English},    {"fi", SystemLanguage::Finnish},
    {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},     {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},     {"hi", SystemLanguage::Hindi},      {"hu", SystemLanguage::Hungarian},
    {"id", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},     {"nb", SystemLanguage::Norwegian},  {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},    {"es", SystemLanguage::Spanish},    {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},    {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese}};

std::optional<SystemLanguage> g_pinned;

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    const auto i = static_cast<size_t>(language);
    return i < kNames.size() ? kNames[i] : "Unknown";
}

std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<SystemLanguage>(i);
    return std::nullopt;
}

SystemLanguage LanguageFromLocale(std::string_view locale) {
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view code = base.substr(0, base.find_first_of("_-"));
    if (code == "zh") {
        const std::string_view region = base.size() > 3 ? base.substr(3) : std::string_view{};
        if (region == "CN" || region == "SG" || region == "Hans") return SystemLanguage::ChineseSimplified;
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    for (const auto& [iso, language] : kIsoCodes)
        if (iso == code) return language;
    return SystemLanguage::Unknown;
}

SystemLanguage DeviceLanguage() {
    if (g_pinned) return *g_pinned;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return LanguageFromLocale(value);
    }
    return SystemLanguage::Unknown;
}

void SetDeviceLanguage(std::optional<SystemLanguage> language) { g_pinned = language; }

int64_t SystemMemoryMegabytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
}

std::string DeviceUniqueIdentifier() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id && !id.empty()) return id;
    }
    return "";
}

}  // namespace engine::platform
