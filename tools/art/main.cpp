// shooter-art: draws every atlas of the game from the sprite lists in assets/art.
//   shooter-art --out DIR [--lists DIR] [--tables DIR]
// writes DIR/Atlas/<name>.png and DIR/Atlas/<name>.json for each <name>.txt list.
//   shooter-art --icon DIR [--icon-name NAME]
// writes the application icon as the hicolor theme wants it (DIR/<N>x<N>/apps/NAME.png at 48, 64,
// 128 and 256 pixels, DIR/scalable/apps/NAME.svg).
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <string>
#include <vector>

#include "tools/art/Atlas.h"
#include "tools/art/Icon.h"
#include "tools/art/SpriteList.h"

namespace {

constexpr const char* kUsage =
    "usage: shooter-art --out DIR [--lists DIR] [--tables DIR]\n"
    "       shooter-art --icon DIR [--icon-name NAME]\n";

int WriteIcon(const std::filesystem::path& dir, const std::string& name) {
    try {
        art::WriteIconTheme(dir, name, {48, 64, 128, 256});
        std::printf("shooter-art: icon %s in %s\n", name.c_str(), dir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shooter-art: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path icon;
    std::string iconName = "shooter";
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
        else if (i + 1 < argc && a == "--icon")
            icon = argv[++i];
        else if (i + 1 < argc && a == "--icon-name")
            iconName = argv[++i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!icon.empty()) return WriteIcon(icon, iconName);
    if (out.empty()) {
        std::fputs(kUsage, stderr);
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
