// Frame time as the game sees it. Set by Engine::Step at the start of every frame; everything
// else only reads it (and sets the time scale). Main thread only.
#pragma once
#include "engine/core/Assert.h"

namespace engine {

class Time {
public:
    static float deltaTime() { return deltaTime_; }                  // unscaled × timeScale
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float time() { return time_; }                            // scaled; stands still at scale 0
    static float unscaledTime() { return unscaledTime_; }
    // Real seconds since start-up as the frame loop measured them (the sum of unscaled deltas),
    // so fixed-step tests see it advance exactly with their steps.
    static double realtimeSinceStartup() { return realtime_; }
    static int frameCount() { return frameCount_; }
    static float timeScale() { return timeScale_; }
    // 0 or more; a negative or NaN scale reads as 0 (a NaN would stop game time for good).
    static void SetTimeScale(float scale) {
        ENGINE_ASSERT(scale == scale, "SetTimeScale with a NaN scale");
        timeScale_ = scale >= 0 ? scale : 0;
    }
    // The frame rate the app's loop aims for; the desktop loop honours it.
    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    friend class Engine;
    // The values of a fresh start; the engine registers it with the static state.
    static void Reset() {
        deltaTime_ = unscaledDeltaTime_ = time_ = unscaledTime_ = 0;
        timeScale_ = 1;
        realtime_ = 0;
        frameCount_ = 0;
        targetFrameRate_ = 60;
    }
    static inline float deltaTime_ = 0, unscaledDeltaTime_ = 0, time_ = 0, unscaledTime_ = 0;
    static inline float timeScale_ = 1;
    static inline double realtime_ = 0;
    static inline int frameCount_ = 0;
    static inline int targetFrameRate_ = 60;
};

}  // namespace engine
