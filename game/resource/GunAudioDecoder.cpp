/*
 * Turns MP3 bytes into a clip through one replaceable function, kept in a function-local static.
 * SetDecoder swaps it, and Decode calls it, or OpenMp3 while none is installed.
 */
#include "game/resource/GunAudioDecoder.h"

#include "engine/audio/AudioClip.h"

namespace {
GunAudioDecoder::Fn& Current() {
    static GunAudioDecoder::Fn fn;
    return fn;
}
}  // namespace

void GunAudioDecoder::SetDecoder(Fn decoder) {
    Current() = std::move(decoder);
}

GunAudioDecoder::Clip GunAudioDecoder::OpenMp3(std::span<const uint8_t> mp3, const std::string& name,
                                               std::string& error) {
    return engine::AudioClip::StreamMp3(engine::Bytes(mp3.begin(), mp3.end()), name, &error);
}

GunAudioDecoder::Clip GunAudioDecoder::Decode(std::span<const uint8_t> mp3, const std::string& name,
                                              std::string& error) {
    if (mp3.empty()) {
        error = "empty audio data";
        return nullptr;
    }
    try {
        return Current() ? Current()(mp3, name, error) : OpenMp3(mp3, name, error);
    } catch (const std::exception& e) {
        // A decoder that throws ends like one that returns null with a reason, so callers have one
        // failure path.
        error = e.what();
        return nullptr;
    }
}
