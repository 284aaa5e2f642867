// The display the game runs on: size in pixels, dots per inch and the safe area. The desktop
// frontend writes the window's size here; headless runs and tests set it themselves (1080 x 1920
// until told otherwise). Main thread only.
#pragma once
#include "engine/core/Math.h"

namespace engine {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static float dpi() { return dpi_; }
    // The part of the screen not covered by notches or system bars, in pixels.
    static Rect safeArea() {
        return safeArea_.width > 0 ? safeArea_ : Rect{0, 0, float(width_), float(height_)};
    }

    static void SetResolution(int width, int height) {
        width_ = width > 0 ? width : 1;
        height_ = height > 0 ? height : 1;
    }
    static void SetDpi(float dpi) { dpi_ = dpi; }
    static void SetSafeArea(Rect area) { safeArea_ = area; }
    // The phone-sized default a headless run starts with.
    static void Reset() {
        width_ = kDefaultWidth, height_ = kDefaultHeight;
        dpi_ = kDefaultDpi;
        safeArea_ = {};
    }

private:
    static constexpr int kDefaultWidth = 1080, kDefaultHeight = 1920;
    static constexpr float kDefaultDpi = 160;
    static inline int width_ = kDefaultWidth, height_ = kDefaultHeight;
    static inline float dpi_ = kDefaultDpi;
    static inline Rect safeArea_{};
};

}  // namespace engine
