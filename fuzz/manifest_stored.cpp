// Fuzz target for the stored group manifest in the cache (each file line ends in a state code).
// A stored manifest is read back after every download, so whatever is accepted must come out of
// the device's own writer (GunResInfo::ToString) and back in with the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "game/resource/ManifestFormat.h"
#include "game/resource/VerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = manifest::ParseGroupManifest(text, true);
    if (!parsed) return 0;
    VerInfo info;
    info.group = "resources";
    info.listverid = parsed->ver;
    info.groupfilecount = parsed->fileCount;
    for (const auto& f : parsed->files) {
        if (f.code < 0) std::abort();
        auto entry = std::make_shared<GunResInfo>("resources", f.name, f.hash, f.size);
        entry->state = static_cast<GunResState>(f.code % 16);
        entry->needupdate = f.code > 15;
        info.listfiles.Add(std::move(entry));
    }
    const auto back = manifest::ParseGroupManifest(info.ToText(), true);
    if (!back || back->ver != parsed->ver || back->fileCount != parsed->fileCount) std::abort();
    // A name listed twice keeps its last record, in the place of its first.
    if (back->files.size() != info.listfiles.size()) std::abort();
    size_t i = 0;
    for (const auto& entry : info.listfiles) {
        const auto& b = back->files[i++];
        if (b.name != entry->name || b.hash != entry->hash || b.size != entry->size) std::abort();
        if (b.code % 16 != entry->state || (b.code > 15) != entry->needupdate) std::abort();
    }
    return 0;
}
