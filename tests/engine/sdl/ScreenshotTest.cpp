// Screenshots: the frame at the asked time, written as a PNG that reads back as what was drawn,
// and a failed write reported as one.
#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;

namespace {

// Turns its image from red to blue once two seconds of game time have passed since it was made.
class TurnsBlue : public engine::Component {
public:
    engine::Image* image = nullptr;
    // Read when AddComponent constructs the object, so the two seconds count from then and not
    // from the first Update.
    float born = engine::Time::time();
    void Update() override {
        if (engine::Time::time() - born >= 2.f) image->color = Color::Bytes(0, 0, 255);
    }
};

// Coordinates count from the bottom left, as in the frame checks. If the file does not load, the
// test records a failure and `w` and `h` keep the caller's values.
Rgba PngPixel(const std::filesystem::path& file, int x, int yFromBottom, int* w = nullptr, int* h = nullptr) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    EXPECT_TRUE(loaded) << IMG_GetError();
    if (!loaded) return {};
    // One fixed 32-bit format, whatever the PNG holds, lets Unpack read each pixel as a single
    // uint32_t.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (w) *w = s->w;
    if (h) *h = s->h;
    // Surface rows run from the top down: in a 960-pixel picture, 480 from the bottom is row 479.
    // The pitch is in bytes, hence the byte pointer.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + (s->h - 1 - yFromBottom) * s->pitch;
    Rgba c = Unpack(reinterpret_cast<const uint32_t*>(row)[x]);
    SDL_FreeSurface(s);
    return c;
}

class ScreenshotTest : public EngineTest {};

}  // namespace

TEST_F(ScreenshotTest, ThePictureIsTheFrameAtTheAskedTime) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* img = MakeImage("box", canvas, {400, 400}, {0, 0});
    img->color = Color::Bytes(255, 0, 0);
    img->gameObject()->AddComponent<TurnsBlue>()->image = img;
    const float start = engine::Time::time();

    struct Case {
        double seconds;
        int r, b;
    };
    const Case cases[] = {{1.0, 255, 0}, {1.5, 255, 0}, {2.5, 0, 255}};
    double done = 0;
    for (const Case& c : cases) {
        const auto file = data_ / ("shot_" + std::to_string(int(c.seconds * 10)) + ".png");
        std::string error;
        // Screenshot is given the time still to run, not a total: the steps are 1.0, 0.5 and 1.0,
        // which land on 1.0, 1.5 and 2.5.
        ASSERT_TRUE(engine::sdl::Screenshot(file, c.seconds - done, &error)) << error;
        done = c.seconds;
        int w = 0, h = 0;
        Rgba centre = PngPixel(file, 270, 480, &w, &h);
        EXPECT_EQ(w, 540);
        EXPECT_EQ(h, 960);
        EXPECT_NEAR(centre.r, c.r, 4) << "at " << c.seconds << " s";
        EXPECT_NEAR(centre.b, c.b, 4) << "at " << c.seconds << " s";
        // The 400-unit box covers 200 pixels around the centre, so this corner lies outside it.
        EXPECT_EQ(PngPixel(file, 10, 10).r, 0);
    }
    EXPECT_NEAR(engine::Time::time() - start, 2.5f, 1.f / 60);
}

TEST_F(ScreenshotTest, AnUnwritablePathIsAnErrorNotASilentSuccess) {
    std::string error;
    // A regular file standing where a folder is needed makes the write fail whatever the user's
    // permissions.
    WriteFile(data_ / "blocker", "a file, not a folder");
    EXPECT_FALSE(engine::sdl::Screenshot(data_ / "blocker" / "shot.png", 0.1, &error));
    EXPECT_FALSE(error.empty());
}
