/*
 * Turns resource paths into files under an ordered list of roots and caches what was loaded from
 * them. Templates and texts have their own caches keyed by path, while other kinds go through
 * loaders registered per type and share a cache keyed by type and path. Each load tries its cache
 * first and stores only successes, so a failed load is tried again on the next call. The caches
 * hold shared references, so an asset dropped from them lives on while a caller still holds it.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// Looks assets up by (kind, path) without building a key string: a hit costs no allocation.
struct AssetKeyLess {
    using is_transparent = void;
    // Templated so that a stored key with a std::string and a lookup key with a std::string_view
    // compare alike. Type decides first, then path, so one path can be cached under several types.
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        if (a.first != b.first) return a.first < b.first;
        return std::string_view(a.second) < std::string_view(b.second);
    }
};

struct State {
    std::vector<fs::path> roots;
    std::map<std::type_index, std::function<std::shared_ptr<void>(std::string_view)>> loaders;
    // The type in the key is what makes the cast back from void in Load valid: an entry is found
    // only under the type whose loader made it.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, AssetKeyLess> cache;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
    std::map<std::string, std::shared_ptr<const TextAsset>, std::less<>> texts;
};
State& S() {
    static auto* s = new State;
    return *s;
}
}  // namespace

// Goes to the end of the search order, so it supplies only files that the earlier roots lack.
// Assets already cached are kept.
void Resources::AddRoot(fs::path root) { S().roots.push_back(std::move(root)); }
void Resources::SetRoots(std::vector<fs::path> roots) {
    S().roots = std::move(roots);
    // The same path may name a different file under the new roots, so earlier results cannot be
    // reused.
    ClearCache();
}
const std::vector<fs::path>& Resources::Roots() { return S().roots; }

std::optional<fs::path> Resources::Find(std::string_view path, std::initializer_list<std::string_view> exts) {
    // Root order outranks extension order: with ".txt" tried before ".json", a .json in the first
    // root still beats a .txt in the second.
    for (auto& root : S().roots) {
        for (auto ext : exts) {
            fs::path p = root / (std::string(path) + std::string(ext));
            // With an error code passed, a path that cannot be examined counts as not found
            // instead of throwing.
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) return p;
        }
    }
    return std::nullopt;
}

std::optional<Bytes> Resources::ReadBytes(const fs::path& file) {
    return ReadFileBytes(file);
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
    auto& s = S();
    if (auto it = s.templates.find(path); it != s.templates.end()) return it->second;
    auto file = Find(path, {".json"});
    if (!file) {
        Log::Error("Resources: no template " + std::string(path));
        return nullptr;
    }
    auto bytes = ReadBytes(*file);
    std::string error;
    auto t = bytes ? Template::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                     std::string(path), &error)
                   : nullptr;
    if (!t) {
        // The error text is still empty when the file could not be read, since Parse never ran;
        // that case gets its own message.
        Log::Error("Resources: " + (error.empty() ? "cannot read " + file->string() : error));
        return nullptr;
    }
    s.templates.emplace(std::string(path), t);
    return t;
}

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path) {
    auto& s = S();
    if (auto it = s.texts.find(path); it != s.texts.end()) return it->second;
    // The empty extension comes first, so a path that already carries its extension is matched
    // exactly before any suffix is added.
    auto file = Find(path, {"", ".txt", ".json", ".tsv", ".bytes"});
    if (!file) return nullptr;
    auto bytes = ReadBytes(*file);
    if (!bytes) return nullptr;
    auto t = std::make_shared<TextAsset>();
    t->path = std::string(path);
    t->text.assign(bytes->begin(), bytes->end());
    s.texts.emplace(std::string(path), t);
    return t;
}

void Resources::RegisterErased(std::type_index type, std::function<std::shared_ptr<void>(std::string_view)> loader) {
    S().loaders[type] = std::move(loader);
}

std::shared_ptr<void> Resources::LoadErased(std::type_index type, std::string_view path) {
    auto& s = S();
    if (auto it = s.cache.find(std::pair<std::type_index, std::string_view>(type, path)); it != s.cache.end())
        return it->second;
    auto l = s.loaders.find(type);
    if (l == s.loaders.end()) {
        Log::Error("Resources: no loader for the kind of " + std::string(path));
        return nullptr;
    }
    std::shared_ptr<void> asset = l->second(path);
    if (asset) s.cache.emplace(std::make_pair(type, std::string(path)), asset);
    return asset;
}

std::vector<std::string> Resources::List(std::string_view folder, std::string_view extension) {
    // The set both sorts the result and merges a path found in several roots into one entry.
    std::set<std::string> found;
    for (auto& root : S().roots) {
        fs::path dir = root / std::string(folder);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
            // The extension is compared with its leading dot, so pass ".json" rather than "json".
            if (!it->is_regular_file() || it->path().extension() != extension) continue;
            // Taken relative to the root, not the folder, so the result can be loaded as it
            // stands: folder "UI" holding "a/b.json" yields "UI/a/b".
            fs::path rel = fs::relative(it->path(), root, ec);
            rel.replace_extension();
            found.insert(rel.generic_string());
        }
    }
    return {found.begin(), found.end()};
}

void Resources::UnloadUnusedAssets() {
    auto& s = S();
    // A count of 1 means the cache holds the last reference. An asset kept alive by another cached
    // asset may therefore go only on a later call. Templates are not touched here; ClearCache
    // drops them.
    std::erase_if(s.cache, [](auto& e) { return e.second.use_count() == 1; });
    std::erase_if(s.texts, [](auto& e) { return e.second.use_count() == 1; });
}

// Roots and registered loaders stay, so the next load reads from disk again without any new setup.
void Resources::ClearCache() {
    auto& s = S();
    s.cache.clear();
    s.templates.clear();
    s.texts.clear();
}

}  // namespace engine
