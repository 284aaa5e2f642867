// The silent device of tests and headless runs: every frame, in the AudioClock stage, it mixes
// exactly the unscaled frame time's worth of samples and throws them away, so sources, the dsp
// clock and scheduled stops move in lockstep with Engine::Step. Owned by the AudioSystem; main
// thread only.
#pragma once
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice final : public AudioDevice {
public:
    ~NullAudioDevice() override;
    std::string name() const override { return "null"; }
    void Start(AudioSystem& system) override;
    void Stop() override;
    int64_t HeardFrame() const override;

    // Mixes `frames` samples now (the frame hook calls it; tests may too).
    void Advance(int64_t frames);
    // Appends everything mixed from now on to `sink` (interleaved stereo), or stops when null: a
    // test listens to what the mixer really made.
    void SetCapture(std::vector<float>* sink) { capture_ = sink; }

private:
    AudioSystem* system_ = nullptr;
    int hook_ = 0;
    double carry_ = 0;  // fractional frames left over from earlier steps
    std::vector<float> scratch_;
    std::vector<float>* capture_ = nullptr;
};

}  // namespace engine
