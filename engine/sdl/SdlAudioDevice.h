// The SDL2 sound output: SDL's audio thread pulls short buffers (512 frames, about 12 ms) from
// the AudioSystem's mixer, and a DeviceClock fitted to those callbacks says which frame is being
// heard. Made by the app and handed to AudioSystem::SetDevice, which owns it. Open, Start and
// Stop are main thread; the callback runs on SDL's audio thread.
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

private:
    SdlAudioDevice(uint32_t id, int bufferFrames, std::string name);
    static void Callback(void* self, uint8_t* stream, int bytes);
    static double Now();

    uint32_t id_ = 0;
    int bufferFrames_ = 0;
    std::string name_;
    std::atomic<AudioSystem*> system_{nullptr};
    std::atomic<int64_t> consumed_{0};
    int64_t startFrame_ = 0;  // the system's dsp count when this device took over
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<SdlAudioDevice*> holder_;  // what SDL's callback is given
};

}  // namespace engine
