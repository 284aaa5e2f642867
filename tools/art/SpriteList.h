// Sprite lists: the art generator's data. Each assets/art/<atlas>.txt names the sprites of
// "Atlas/<atlas>" with a size and a drawing recipe; families expand from game tables.
// Used by the art tool and its tests; plain functions, any thread.
#pragma once
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

struct Recipe {
    std::string name;
    int width = 0, height = 0;
    std::string shape;
    std::map<std::string, std::string> params;
    std::string member;  // the family value this sprite was made for ("" for a single sprite)
    int index = 0;       // position within its family
    std::string Param(const std::string& key, const std::string& fallback = "") const;
    float Number(const std::string& key, float fallback) const;
};

struct SpriteList {
    std::string atlas;  // "main" for Atlas/main
    std::vector<Recipe> sprites;
};

class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tab-separated table: first line the column names. Empty when the file is missing.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    int Column(const std::string& name) const;
};
Table ReadTable(const std::filesystem::path& file);

// Parses one list; `tablesDir` is where family sources are looked up (gunTable.txt, ...).
// Throws ListError naming the file and line on anything malformed.
SpriteList ParseSpriteList(const std::string& text, const std::string& atlas, const std::string& source,
                           const std::filesystem::path& tablesDir);
// Every <atlas>.txt in a folder, sorted by atlas name.
std::vector<SpriteList> LoadSpriteLists(const std::filesystem::path& listsDir,
                                        const std::filesystem::path& tablesDir);

}  // namespace art
