// Sprite atlases: "Atlas/<name>.json" maps sprite names to rectangles of "Atlas/<name>.png" (the
// art generator writes both). Loaded through Resources::Load<SpriteAtlas>("Atlas/main") and shared;
// sprites are taken by name. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Sprite {
    std::string name;
    std::string atlas;    // resource path of the atlas, "Atlas/main"
    std::string texture;  // resource path of the picture, "Atlas/main" (a .png beside the .json)
    Rect rect;            // in the picture, pixels, origin top-left
    Vec2 size() const { return {rect.width, rect.height}; }
};

class SpriteAtlas {
public:
    // The atlas at a resource path, cached; null when missing or not an atlas.
    static std::shared_ptr<SpriteAtlas> Load(std::string_view path);
    static std::shared_ptr<SpriteAtlas> Parse(std::string_view json, std::string path);

    const std::string& path() const { return path_; }
    // Null when the atlas has no sprite of that name.
    std::shared_ptr<const Sprite> GetSprite(std::string_view name) const;
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    std::vector<std::string> SpriteNames() const;

private:
    std::string path_;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
};

}  // namespace engine
