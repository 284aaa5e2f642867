// Fuzz target for a group manifest as packaged and served ("Ver:N|FileCount:M", then
// "name|hash|size" with "@" also separating). Every name it lets through must stay inside the
// group folder, since it becomes a path in the cache and a URL on the server.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/resource/ManifestFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = manifest::ParseGroupManifest(text, false);
    if (!parsed) return 0;
    const std::filesystem::path root = "/cache/resources";
    for (const auto& f : parsed->files) {
        if (!manifest::IsSafeEntryName(f.name) || f.name.find('\\') != std::string::npos) std::abort();
        const std::string joined = (root / f.name).lexically_normal().string();
        if (!joined.starts_with(root.string() + "/")) std::abort();
        if (f.code != -1) std::abort();  // only stored manifests carry a state code
    }
    return 0;
}
