/*
 * Collects locale, memory size and a hashed machine id into one DeviceFacts on the first Facts
 * call without an override, then keeps returning that object. An override is returned in its place
 * while set and leaves the cached facts untouched.
 */
#include "engine/platform/Device.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/crypto/Crypto.h"

namespace engine::platform {
namespace {

std::optional<DeviceFacts>& Overridden() {
    static std::optional<DeviceFacts> facts;
    return facts;
}

// "zh_CN.UTF-8" -> language "zh", region "CN"; the C/POSIX locale reads as English.
void ParseLocale(DeviceFacts& f) {
    // In order of precedence; the first variable that is set and not empty wins.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* n : names) {
        if (const char* v = std::getenv(n); v && *v) {
            locale = v;
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) locale = "en_US";
    // "de_DE@euro" is cut to "de_DE" and splits into "de" and "DE"; a bare "fr" keeps its whole
    // text as the language and gets region "US".
    auto cut = locale.find_first_of(".@");
    if (cut != std::string::npos) locale.resize(cut);
    auto sep = locale.find_first_of("_-");
    f.systemLanguage = locale.substr(0, sep);
    f.regionCode = sep == std::string::npos ? "US" : locale.substr(sep + 1);
}

int64_t ReadMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    // Each turn reads a label and its number, and ignore drops the rest of the line, such as the
    // unit. A line that does not fit ends the loop with 0.
    while (in >> key >> kb) {
        if (key == "MemTotal:") return kb * 1024;
        in.ignore(256, '\n');
    }
    return 0;
}

// The machine id hashed, so the raw id never leaves the machine in analytics.
std::string ReadUniqueId() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    if (id.empty()) id = "unknown-machine";
    return Md5Hex(id);
}

}  // namespace

const DeviceFacts& Device::Facts() {
    if (Overridden()) return *Overridden();
    static const DeviceFacts machine = [] {
        DeviceFacts f;
        ParseLocale(f);
        f.systemMemoryBytes = ReadMemory();
        f.uniqueIdentifier = ReadUniqueId();
        f.deviceModel = "PC";
        return f;
    }();
    return machine;
}

// A reference taken from Facts during an override must not be used after the override is cleared.
void Device::Override(std::optional<DeviceFacts> facts) {
    Overridden() = std::move(facts);
}

}  // namespace engine::platform
