// The application icon the package installs: every size of the theme decodes at its size and is
// the same picture (transparent rounded corners, the same colours at the same places), and the
// scalable one is an SVG of the same shapes.
#include <fstream>
#include <sstream>

#include "tests/support/Harness.h"
#include "tests/tools/art/ArtTestSupport.h"
#include "tools/art/Icon.h"

using namespace art_test;

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba At(const Picture& p, float u, float v) {
    const int x = static_cast<int>(u * p.width), y = static_cast<int>(v * p.height);
    const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

TEST(Icon, EveryThemeSizeDecodesAtItsSizeAsTheSamePicture) {
    testing_support::TempDir dir;
    art::WriteIconTheme(dir.path(), "com.example.game", {48, 64, 128, 256});
    // Places inside the shapes (not on an edge, so anti-aliasing never decides them).
    const struct {
        const char* what;
        float u, v;
    } places[] = {{"the gold block", 0.54f, 0.32f},
                  {"the cyan block", 0.37f, 0.54f},
                  {"the aiming mark's centre", 0.5f, 0.78f},
                  {"the backdrop", 0.12f, 0.5f}};
    std::optional<Picture> largest;
    for (int size : {256, 128, 64, 48}) {
        SCOPED_TRACE(size);
        const auto file =
            dir / (std::to_string(size) + "x" + std::to_string(size) + "/apps/com.example.game.png");
        auto pic = LoadPicture(file);
        ASSERT_TRUE(pic) << file << ": " << IMG_GetError();
        EXPECT_EQ(pic->width, size);
        EXPECT_EQ(pic->height, size);
        EXPECT_EQ(pic->Alpha(0, 0), 0) << "the corners are rounded off";
        EXPECT_EQ(pic->Alpha(size - 1, size - 1), 0);
        if (!largest) largest = pic;
        for (const auto& place : places) {
            const Rgba a = At(*pic, place.u, place.v), b = At(*largest, place.u, place.v);
            EXPECT_EQ(a.a, 255) << place.what << " is opaque";
            EXPECT_NEAR(a.r, b.r, 24) << place.what;
            EXPECT_NEAR(a.g, b.g, 24) << place.what;
            EXPECT_NEAR(a.b, b.b, 24) << place.what;
        }
    }
    std::ifstream svg(dir / "scalable/apps/com.example.game.svg");
    std::stringstream text;
    text << svg.rdbuf();
    EXPECT_THAT(text.str(), testing::StartsWith("<?xml"));
    EXPECT_THAT(text.str(), testing::HasSubstr("viewBox=\"0 0 256 256\""));
    EXPECT_THAT(text.str(), testing::EndsWith("</svg>\n"));
}

TEST(Icon, AThemeThatCannotBeWrittenSaysWhere) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "blocked", "a file where a folder should go");
    try {
        art::WriteIconTheme(dir / "blocked", "game", {48});
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("blocked"));
    }
}

}  // namespace
