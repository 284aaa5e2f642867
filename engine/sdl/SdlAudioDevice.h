// The SDL2 sound output: SDL's audio thread pulls short buffers (512 frames asked for, about
// 12 ms; the driver may choose another size) from the AudioSystem's mixer, and a DeviceClock
// fitted to those callbacks says which frame is being heard: from the buffer SDL reports and the
// hardware's rate (where SDL resamples to it, its stream holds back part of a buffer), at the
// device's true pace; what it found is logged. What no layer reports (the sound server's own
// buffer, a Bluetooth link) is the player's audio offset. Made by the app and
// handed to AudioSystem::SetDevice, which owns it. Open, Start, Stop and HeardFrame are main
// thread; the callback runs on SDL's audio thread.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/DeviceClock.h"

namespace engine {

class SdlAudioDevice final : public AudioDevice {
public:
    // Null and `error` set when SDL has no usable audio output; the game then keeps the null device.
    static std::unique_ptr<SdlAudioDevice> Open(std::string* error);
    // Opens the device and hands it to the AudioSystem; without one the game plays on silently
    // with the null device (and says so in the log). True when sound is on.
    static bool Install();
    ~SdlAudioDevice() override;

    std::string name() const override { return name_; }
    void Start(AudioSystem& system) override;
    void Stop() override;
    int64_t HeardFrame() const override;

    int bufferFrames() const { return bufferFrames_; }
    // Frames between the mixer and the speaker, on average, as the callbacks show them.
    int64_t latencyFrames() const { return clock_->latencyFrames(); }
    const DeviceClock& clock() const { return *clock_; }

private:
    SdlAudioDevice(uint32_t id, DeviceShape shape, std::string name);
    static void Callback(void* self, uint8_t* stream, int bytes);
    static double Now();

    uint32_t id_ = 0;
    int bufferFrames_ = 0;
    std::string name_;
    std::atomic<AudioSystem*> system_{nullptr};
    std::atomic<int64_t> consumed_{0};
    int64_t startFrame_ = 0;  // the system's dsp count when this device took over
    std::unique_ptr<DeviceClock> clock_;
    double startedAt_ = 0;
    mutable bool measured_ = false;            // the callbacks' real pace has been looked at
    std::unique_ptr<SdlAudioDevice*> holder_;  // what SDL's callback is given
};

}  // namespace engine
