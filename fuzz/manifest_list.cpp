// Fuzz target for the version list ("Ver:N" then "group|hash|count" lines), packaged, stored in
// the cache and fetched from the content server. Whatever parses must survive the device's own
// writer: written back the way the cache stores it and read again, it gives the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/resource/ManifestFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = manifest::ParseVersionList(text);
    if (!list) return 0;
    std::string written = "Ver:" + std::to_string(list->ver) + "\n";
    for (const auto& g : list->groups)
        written += g.name + "|" + g.hash + "|" + std::to_string(g.count) + "\n";
    const auto back = manifest::ParseVersionList(written);
    if (!back || back->ver != list->ver || back->groups.size() != list->groups.size()) std::abort();
    for (size_t i = 0; i < back->groups.size(); ++i) {
        const auto &a = list->groups[i], &b = back->groups[i];
        if (a.name != b.name || a.hash != b.hash || a.count != b.count) std::abort();
    }
    return 0;
}
