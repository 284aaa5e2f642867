// shooter-art: draws every atlas of the game from the sprite lists in assets/art.
//   shooter-art --out DIR [--lists DIR] [--tables DIR]
// writes DIR/Atlas/<name>.png and DIR/Atlas/<name>.json for each <name>.txt list.
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <string>
#include <vector>

#include "tools/art/Atlas.h"
#include "tools/art/SpriteList.h"

int main(int argc, char** argv) {
    std::filesystem::path out, lists = SHOOTER_ASSETS_DIR "/art",
                               tables = SHOOTER_ASSETS_DIR "/content/tables";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 < argc && a == "--out")
            out = argv[++i];
        else if (i + 1 < argc && a == "--lists")
            lists = argv[++i];
        else if (i + 1 < argc && a == "--tables")
            tables = argv[++i];
        else {
            std::fprintf(stderr, "usage: shooter-art --out DIR [--lists DIR] [--tables DIR]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: shooter-art --out DIR [--lists DIR] [--tables DIR]\n");
        return 2;
    }
    try {
        auto all = art::LoadSpriteLists(lists, tables);
        if (all.empty()) throw std::runtime_error("no sprite lists in " + lists.string());
        // Atlases are independent, so they are drawn side by side.
        std::vector<std::future<void>> jobs;
        for (auto& list : all) {
            jobs.push_back(std::async(std::launch::async, [&list, &out] { art::BuildAtlas(list, out); }));
        }
        size_t sprites = 0;
        for (auto& j : jobs) j.get();
        for (auto& list : all) sprites += list.sprites.size();
        std::printf("shooter-art: %zu atlases, %zu sprites in %s/Atlas\n", all.size(), sprites, out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shooter-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
