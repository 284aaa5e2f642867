// Finds the sprite names that game code and templates ask for, so a check can hold them against
// the generated atlases. Code: string literals passed to GetSprite(...) / SetSprite(...); templates:
// any object with "sprite" (and "atlas") settings. Plain functions, any thread.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace art {

struct SpriteRef {
    std::string atlas;  // "Atlas/main"; empty when the code does not say which atlas
    std::string name;
    std::string where;  // file:line, or the template file
};

// The resource path behind a GunAtlasUtil accessor ("getAtlas_set" -> "Atlas/setLayer"), "" if none.
std::string AtlasOfAccessor(const std::string& accessor);

std::vector<SpriteRef> ScanCode(const std::string& text, const std::string& file);
// Throws std::runtime_error when the template is not JSON.
std::vector<SpriteRef> ScanTemplate(const std::string& json, const std::string& file);
// Every .h/.cpp under `codeDir` and every .json under `templatesDir` (its Atlas/ folder aside).
std::vector<SpriteRef> ScanTree(const std::filesystem::path& codeDir,
                                const std::filesystem::path& templatesDir);

}  // namespace art
