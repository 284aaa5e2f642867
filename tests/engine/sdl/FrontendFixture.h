// The fixture of the frontend's tests: a headless engine plus an off-screen software frontend of
// 540 x 960 pixels, and pixel helpers that speak the engine's screen points (origin lower-left).
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/sdl/Frontend.h"
#include "tests/support/Harness.h"

namespace sdl_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline Rgba Unpack(uint32_t p) {
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

class FrontendTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 540, kHeight = 960;

    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        frontend_ = engine::sdl::Frontend::OpenOffscreen(kWidth, kHeight, &error);
        ASSERT_TRUE(frontend_) << error;
    }
    void TearDown() override {
        frontend_.reset();
        EngineTest::TearDown();
    }

    // Draws the scenes as they stand and reads the frame back.
    const engine::sdl::Pixels& Frame() {
        frontend_->DrawNow();
        pixels_ = frontend_->Capture();
        return pixels_;
    }
    // The colour at an engine screen point of the last frame.
    Rgba At(engine::Vec2 screen) const {
        int x = static_cast<int>(screen.x), y = kHeight - 1 - static_cast<int>(screen.y);
        return Unpack(pixels_.At(x, y));
    }
    // Pixels of the last frame within a screen rectangle that differ from `background`.
    int Inked(engine::Rect r, Rgba background = {0, 0, 0, 255}) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y) {
            for (int x = int(r.x); x < int(r.x + r.width); ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                Rgba c = Unpack(pixels_.At(x, kHeight - 1 - y));
                if (std::abs(c.r - background.r) + std::abs(c.g - background.g) +
                        std::abs(c.b - background.b) >
                    60)
                    ++n;
            }
        }
        return n;
    }

    std::unique_ptr<engine::sdl::Frontend> frontend_;
    engine::sdl::Pixels pixels_;
};

}  // namespace sdl_test
