// The hit vibration: the player's "vibrate" setting, at most one vibration per 0.03 s of real time,
// and vibrations delayed by a number of frames (counted down at the end of every frame by the
// persistent VibrationBehaviour). The device vibrator sits behind IVibrator: the Android form
// calls the activity's vibrator service, the desktop form shakes the gamepads, tests use a
// recorder. Static; main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual void Vibrate(int64_t milliseconds) = 0;
    virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
    virtual void Vibrate() = 0;
    virtual void Cancel() = 0;
};

// A desktop has no vibrator: each call shakes the attached gamepads (engine::input's rumble), and
// is logged at debug.
class DesktopVibrator : public IVibrator {
public:
    // A vibration without a length, as long as a phone's default one.
    static constexpr int kDefaultMilliseconds = 400;
    void Vibrate(int64_t milliseconds) override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Vibrate() override;
    void Cancel() override;
};

class VibrationBehaviour;

class Vibration {
public:
    static inline const std::string vibrate = "vibrate";
    static inline bool inited = false;
    static inline float lastVibrateTime = -1;

    static void Init();
    static void Vibrate();
    static void Vibrate(int64_t milliseconds);
    static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
    // The duration is not used: delayed vibrations are always 15 ms.
    static void VibrateDelay(int64_t milliseconds, int delayFrame);
    static void Cancel();

    // Replaces the device vibrator (tests); null goes back to the platform's own.
    static void SetVibrator(std::unique_ptr<IVibrator> vibrator);
    static VibrationBehaviour* vb();

private:
    static bool SettingOn();
    static void EnsureInit();
};

class VibrationBehaviour : public engine::Component {
public:
    std::vector<int> countList;

protected:
    void Start() override;

private:
    engine::Routine CountDown();
};
