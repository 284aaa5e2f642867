// The one seam between content delivery and the audio engine: turns the bytes of an MP3 into a
// clip. Until engine/audio is wired in, no decoder is set and every audio load fails with a clear
// error; the app (or a test) installs the real one with SetDecoder. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace engine {
class AudioClip;
}

class GunAudioDecoder {
public:
    using Clip = std::shared_ptr<engine::AudioClip>;
    // Returns the clip named `name`, or null with `error` set.
    using Fn = std::function<Clip(std::span<const uint8_t> mp3, const std::string& name, std::string& error)>;

    static void SetDecoder(Fn decoder);
    static bool HasDecoder();
    static Clip Decode(std::span<const uint8_t> mp3, const std::string& name, std::string& error);
};
