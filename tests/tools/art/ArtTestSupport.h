// Helpers of the art tests: reading generated atlases and their pictures. Test code only.
#pragma once
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Harness.h"
#include "tools/art/SpriteScan.h"

namespace art_test {

struct Rect {
    int x, y, w, h;
};
using Atlas = std::map<std::string, Rect>;

// Every atlas the game loads through its atlas accessors.
inline const std::vector<std::string>& GameAtlases() {
    static const std::vector<std::string> names = {"main",     "common",    "setLayer",    "shop",
                                                   "songIcon", "character", "gameUILayer", "dailyLogin",
                                                   "gun",      "gunFire",   "charm",       "keyCollectLayer"};
    return names;
}

inline std::filesystem::path GeneratedAtlasDir() {
    return testing_support::BuildDir() / "Resources" / "Atlas";
}

// Null on anything that is not { "sprites": { name: [x, y, w, h] } }.
inline std::optional<Atlas> ReadAtlas(const std::filesystem::path& json) {
    if (!std::filesystem::exists(json)) return std::nullopt;
    auto doc = nlohmann::json::parse(testing_support::ReadFile(json), nullptr, false);
    if (doc.is_discarded() || !doc.contains("sprites") || !doc["sprites"].is_object()) return std::nullopt;
    Atlas atlas;
    for (auto& [name, r] : doc["sprites"].items()) {
        if (!r.is_array() || r.size() != 4) return std::nullopt;
        for (auto& v : r) {
            if (!v.is_number_integer()) return std::nullopt;
        }
        atlas[name] = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
    }
    return atlas;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

// Decoded by SDL_image, not by our own writer, so a malformed file cannot pass.
inline std::optional<Picture> LoadPicture(const std::filesystem::path& png) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (!raw) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return std::nullopt;
    Picture p;
    p.width = s->w;
    p.height = s->h;
    p.rgba.resize(size_t(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y) {
        std::memcpy(&p.rgba[size_t(y) * s->w * 4], static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch,
                    size_t(s->w) * 4);
    }
    SDL_FreeSurface(s);
    return p;
}

// Atlases keyed by resource path ("Atlas/main").
using AtlasSet = std::map<std::string, Atlas>;

inline AtlasSet ReadAtlases(const std::filesystem::path& dir) {
    AtlasSet set;
    if (!std::filesystem::is_directory(dir)) return set;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        if (auto a = ReadAtlas(e.path())) set["Atlas/" + e.path().stem().string()] = *a;
    }
    return set;
}

// One line per reference the atlases cannot serve: the named atlas lacks the sprite, the atlas
// does not exist, or (no atlas named) no atlas has it.
inline std::vector<std::string> MissingSprites(const std::vector<art::SpriteRef>& refs,
                                               const AtlasSet& atlases) {
    std::vector<std::string> missing;
    for (auto& r : refs) {
        bool found = false;
        if (r.atlas.empty()) {
            for (auto& [path, atlas] : atlases) found = found || atlas.count(r.name);
        } else if (auto it = atlases.find(r.atlas); it != atlases.end()) {
            found = it->second.count(r.name) > 0;
        }
        if (!found)
            missing.push_back(r.where + ": '" + r.name + "' not in " +
                              (r.atlas.empty() ? "any atlas" : r.atlas));
    }
    return missing;
}

}  // namespace art_test
