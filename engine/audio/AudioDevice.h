// What pulls mixed sound out of the AudioSystem: the null device (silent, its sample clock moved
// by the frame loop) or the SDL device (its own audio thread). Owned by the AudioSystem. Devices
// call AudioSystem::Mix from their own thread; everything else here is main thread only.
#pragma once
#include <cstdint>
#include <string>

namespace engine {

class AudioSystem;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string name() const = 0;
    // Called once the system owns the device; the device starts pulling.
    virtual void Start(AudioSystem& system) = 0;
    // Called before the system lets the device go; no Mix call may follow.
    virtual void Stop() = 0;
    // The sample frame (of the system's dsp counter) the listener hears right now. The null
    // device answers the mixed count itself; real devices estimate it from callback timing.
    virtual int64_t HeardFrame() const = 0;
};

}  // namespace engine
