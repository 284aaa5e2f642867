// The one seam between content delivery and the audio engine: turns the bytes of a song's MP3 into
// a clip, streamed by engine/audio from those bytes as it plays (a song never sits decoded in
// memory), unless another decoder was installed (tests wrap it to see which bytes were decoded). SetDecoder is main thread, before any song loads; Decode runs on the
// engine's worker thread (engine::Worker), so an installed decoder must be safe there.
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

    // Null puts engine/audio's decoder back.
    static void SetDecoder(Fn decoder);
    static Clip Decode(std::span<const uint8_t> mp3, const std::string& name, std::string& error);
    // engine/audio's streamed MP3 clip, for a replacement that wants to call through to it.
    static Clip OpenMp3(std::span<const uint8_t> mp3, const std::string& name, std::string& error);
};
