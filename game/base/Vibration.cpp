/*
 * Passes vibration requests to the one device held in a shared slot, chosen on first use: the
 * Android service when the host has one, otherwise the gamepads. Calls with a length or a pattern
 * check the player's setting first. Delayed calls are queued on a persistent component, whose
 * end-of-frame routine turns them into short timed ones. Both slots can be empty, so EnsureInit
 * comes before any use of the device or the queue.
 */
#include "game/base/Vibration.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "game/base/AndroidHost.h"

ENGINE_COMPONENT(VibrationBehaviour);

namespace {

std::unique_ptr<IVibrator>& VibratorSlot() {
    static std::unique_ptr<IVibrator> v;
    return v;
}
engine::Ref<VibrationBehaviour>& BehaviourSlot() {
    static engine::Ref<VibrationBehaviour> b;
    return b;
}

// The activity's vibrator service, through the host bridge.
class AndroidVibrator : public IVibrator {
public:
    explicit AndroidVibrator(engine::platform::JavaObject service) : service_(service) {}
    void Vibrate(int64_t ms) override { service_.Call(Vibration::vibrate, ms); }
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override {
        service_.Call(Vibration::vibrate, pattern, static_cast<int64_t>(repeat));
    }
    void Vibrate() override { service_.Call(Vibration::vibrate); }
    void Cancel() override { service_.Call("cancel"); }

private:
    engine::platform::JavaObject service_;
};

}  // namespace

// A desktop has no vibrator of its own: the attached gamepads shake instead (none, nothing).
void DesktopVibrator::Vibrate(int64_t ms) {
    // Clamped before it is narrowed to int, so a huge length cannot overflow: 7000 becomes 5000
    // and -20 becomes 0.
    const bool shook =
        engine::input::Input::current().Rumble(static_cast<int>(std::clamp<int64_t>(ms, 0, 5000)));
    engine::Log::Debug("Vibrator: vibrate " + std::to_string(ms) + " ms" + (shook ? " (gamepad)" : ""));
}
// A pattern alternates waits and vibrations; the pad shakes for all its vibrating time at once.
void DesktopVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    int64_t on = 0;
    // Vibrating times sit at the odd positions: 0, 100, 50, 200 adds up to 300 ms. Negative
    // entries count as 0, and repeat is only logged here.
    for (size_t i = 1; i < pattern.size(); i += 2) on += std::max<int64_t>(0, pattern[i]);
    engine::input::Input::current().Rumble(static_cast<int>(std::clamp<int64_t>(on, 0, 5000)));
    engine::Log::Debug("Vibrator: vibrate a pattern of " + std::to_string(pattern.size()) +
                       " steps, repeat " + std::to_string(repeat));
}
void DesktopVibrator::Vibrate() {
    engine::input::Input::current().Rumble(kDefaultMilliseconds);
    engine::Log::Debug("Vibrator: vibrate");
}
void DesktopVibrator::Cancel() {
    engine::input::Input::current().Rumble(0);
    engine::Log::Debug("Vibrator: cancel");
}

void Vibration::SetVibrator(std::unique_ptr<IVibrator> v) {
    VibratorSlot() = std::move(v);
}

VibrationBehaviour* Vibration::vb() {
    // Null before Init has run or once the behaviour object is lost; it is not created here.
    return BehaviourSlot().get();
}

// The profile's "vibrate" (1 on, the default).
bool Vibration::SettingOn() {
    return engine::SettingsStore::Current().GetInt("vibrate", 1) == 1;
}

void Vibration::Init() {
    // Fills an empty slot only, so a vibrator installed through SetVibrator is kept.
    if (!VibratorSlot()) {
        engine::platform::JavaObject service = AndroidHost::VibratorService();
        if (service.IsNull()) {
            VibratorSlot() = std::make_unique<DesktopVibrator>();
        } else {
            VibratorSlot() = std::make_unique<AndroidVibrator>(service);
        }
    }
    if (!BehaviourSlot()) {
        engine::GameObject* go = engine::GameObject::Create("VibrationBehaviour");
        engine::Engine::Instance().MarkPersistent(go);
        BehaviourSlot() = engine::Ref<VibrationBehaviour>(go->AddComponent<VibrationBehaviour>());
    }
    inited = true;
}

// The behaviour object can be lost when the engine shuts its scenes down; it is made again.
void Vibration::EnsureInit() {
    if (!inited || !VibratorSlot() || !BehaviourSlot()) Init();
}

void Vibration::Vibrate(int64_t milliseconds) {
    if (!SettingOn()) return;
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // Measured from the last accepted call, so a dropped one does not extend the wait: of calls at
    // 1.00, 1.02 and 1.04 s only the second is dropped. The starting value of -1 lets a call at
    // time 0 through.
    if (now - lastVibrateTime < 0.03f) return;
    lastVibrateTime = now;
    EnsureInit();
    VibratorSlot()->Vibrate(milliseconds);
}

void Vibration::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    if (!SettingOn()) return;
    EnsureInit();
    VibratorSlot()->Vibrate(pattern, repeat);
}

void Vibration::Vibrate() {
    EnsureInit();
    VibratorSlot()->Vibrate();
}

void Vibration::Cancel() {
    EnsureInit();
    VibratorSlot()->Cancel();
}

void Vibration::VibrateDelay(int64_t, int delayFrame) {
    EnsureInit();
    // The queue lives on the component, so entries still waiting are lost if it is destroyed.
    BehaviourSlot()->countList.push_back(delayFrame);
}

void VibrationBehaviour::Start() {
    StartRoutine(CountDown());
}

engine::Routine VibrationBehaviour::CountDown() {
    while (true) {
        co_await engine::EndOfFrame();
        int due = 0;
        for (auto it = countList.begin(); it != countList.end();) {
            // A delay of 3 fires at the third end of frame counted; 0 or less fires at the first,
            // just as 1 does.
            if (--*it <= 0) {
                it = countList.erase(it);
                ++due;
            } else {
                ++it;
            }
        }
        // Vibrations due in the same frame come within the 0.03 s limit of each other, so normally
        // just one reaches the device.
        for (int i = 0; i < due; ++i) Vibration::Vibrate(15);
    }
}

namespace {
// The slots keep their contents. Clearing inited makes the next call run Init again, which
// replaces only what is gone.
[[maybe_unused]] const bool kVibrationReset = engine::OnStaticReset([] {
    Vibration::inited = false;
    Vibration::lastVibrateTime = -1;
});
}  // namespace
