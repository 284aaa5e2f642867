#include "game/play/GunPalettes.h"

namespace GunPalettes {
namespace {

engine::Color Hex(const char* hex) {
    engine::Color c;
    engine::Color::TryParseHex(hex, c);
    return c;
}

std::vector<engine::Color> List(std::initializer_list<const char*> hexes) {
    std::vector<engine::Color> out;
    for (const char* h : hexes) out.push_back(Hex(h));
    return out;
}

}  // namespace

// Each list was searched for the widest CIELAB distance between its colours (and to the
// backdrops) as that vision sees them, keeping every colour light enough to read on the dark
// backdrop; tests/game/play/GunPalettesTest.cpp checks the distances under a simulation of each.
const std::vector<engine::Color>& For(GunGameData::ColourVision vision) {
    static const std::vector<engine::Color> none;
    static const std::vector<engine::Color> deuteranopia =
        List({"#FF3300", "#00CCFF", "#33CC99", "#FFFF00", "#FFFF99"});
    static const std::vector<engine::Color> protanopia =
        List({"#FFFF33", "#FFFF99", "#669900", "#CCFFFF", "#CC99FF"});
    static const std::vector<engine::Color> tritanopia =
        List({"#FF6666", "#33FF33", "#FFCCFF", "#CC66CC", "#99CC33"});
    switch (vision) {
        case GunGameData::ColourVision::Deuteranopia:
            return deuteranopia;
        case GunGameData::ColourVision::Protanopia:
            return protanopia;
        case GunGameData::ColourVision::Tritanopia:
            return tritanopia;
        case GunGameData::ColourVision::Standard:
            break;
    }
    return none;
}

}  // namespace GunPalettes
