// The audio offset calibration of the settings page: a steady click track plays, the player taps
// (click, touch, space or the pad's A) along with it, and the median of how late the taps came
// against the clicks as the device says they are heard is the player's audio offset, shown and
// stored on request; every play's clock then runs that much behind the device's heard position. The
// component of the settings layer's "calibratePanel"; main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Text;
class Transform;
}  // namespace engine

// The calibration's surface: every press on it is a tap, with the time it really happened. It lies
// under the panel's buttons, which keep their own presses.
class GunTapArea : public engine::Component, public engine::IPointerDownHandler {
public:
    std::function<void(float age)> onTap;
    void OnPointerDown(engine::PointerEventData& data) override {
        if (onTap) onTap(data.pressAge);
    }
};

class GunOffsetCalibration : public engine::Component {
public:
    static constexpr double kBeat = 0.6;   // 100 clicks a minute
    static constexpr double kLead = 0.5;   // silence before the first click
    static constexpr int kCountIn = 4;     // accented clicks that show the pace; taps on them are free
    static constexpr int kTaps = 16;       // clicks whose taps are measured
    static constexpr int kFewestTaps = 8;  // fewer measured taps give no result

    // Runs when the panel closes (the settings page shows the offset again).
    std::function<void()> onClosed;

    // Opens the panel and starts the click track from its beginning.
    void Begin();
    // A tap `age` seconds before the frame that handles it.
    void Tap(float age);
    // Stores the measured offset (clamped to what the profile accepts) as the player's.
    void Apply();
    void Close();

    bool running() const { return _running; }
    // The measured offset once the track is over, when enough taps came.
    std::optional<int> resultMs() const { return _result; }
    // How late each measured tap came, seconds, one per click.
    const std::vector<double>& offsets() const { return _offsets; }
    // The median of `offsets` in whole milliseconds; nothing for an empty list.
    static std::optional<int> MedianMs(std::vector<double> offsets);
    // The click track: kLead of silence, then a click every kBeat, the first kCountIn accented.
    static std::shared_ptr<const engine::AudioClip> ClickTrack();
    // When click `index` (0-based) is in the track, seconds.
    static double ClickTime(int index) { return kLead + kBeat * index; }

protected:
    void Awake() override;
    void OnDisable() override;
    void Update() override;

private:
    void Finish();
    void ListenForTaps(bool on);
    void ShowProgress();

    engine::AudioSource* _player = nullptr;
    engine::Text* _progress = nullptr;
    engine::Text* _resultText = nullptr;
    engine::Button* _apply = nullptr;
    engine::Transform* _beat = nullptr;
    std::vector<double> _offsets;
    std::vector<int> _tapped;  // clicks already measured, so a double tap counts once
    std::optional<int> _result;
    bool _running = false;
    int _keyListener = 0;
};
