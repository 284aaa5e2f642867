/*
 * Turns a JSON resource into a shared table of named pixel rectangles. Load asks Resources for the
 * atlas, and the loader registered here during static initialization finds the .json, reads its
 * bytes and passes them to Parse. Parse touches no files, and one malformed entry rejects the
 * whole atlas, so a returned atlas holds complete sprites only.
 */
#include "engine/assets/SpriteAtlas.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::shared_ptr<SpriteAtlas> LoadFromResources(std::string_view path) {
    auto file = Resources::Find(path, {".json"});
    if (!file) return nullptr;
    auto bytes = Resources::ReadBytes(*file);
    if (!bytes) return nullptr;
    auto atlas = SpriteAtlas::Parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), std::string(path));
    // A missing or unreadable file gives null without a message here; this log is for a file that
    // was read but failed Parse.
    if (!atlas) Log::Error("SpriteAtlas: " + std::string(path) + " is not an atlas");
    return atlas;
}

const bool registered = [] {
    Resources::RegisterLoader<SpriteAtlas>(LoadFromResources);
    return true;
}();

}  // namespace

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(std::string_view path) {
    (void)registered;
    return Resources::Load<SpriteAtlas>(path);
}

// { "sprites": { "name": [x, y, width, height], ... } }
std::shared_ptr<SpriteAtlas> SpriteAtlas::Parse(std::string_view text, std::string path) {
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return nullptr;
    auto sprites = doc.find("sprites");
    if (sprites == doc.end() || !sprites->is_object()) return nullptr;
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->path_ = path;
    for (auto& [name, r] : sprites->items()) {
        if (!r.is_array() || r.size() != 4) return nullptr;
        // The get<float> calls below throw on a non-number, so this check keeps Parse to its
        // null-on-failure result.
        for (auto& v : r) {
            if (!v.is_number()) return nullptr;
        }
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->atlas = path;
        s->texture = path;
        s->rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
        atlas->sprites_.emplace(name, std::move(s));
    }
    return atlas;
}

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> out;
    for (auto& [n, s] : sprites_) out.push_back(n);
    return out;
}

}  // namespace engine
