#include "game/resource/GunAudioDecoder.h"

namespace {
GunAudioDecoder::Fn& Current() {
    static GunAudioDecoder::Fn fn;
    return fn;
}
}  // namespace

void GunAudioDecoder::SetDecoder(Fn decoder) { Current() = std::move(decoder); }
bool GunAudioDecoder::HasDecoder() { return static_cast<bool>(Current()); }

GunAudioDecoder::Clip GunAudioDecoder::Decode(std::span<const uint8_t> mp3, const std::string& name,
                                              std::string& error) {
    if (!Current()) {
        error = "no MP3 decoder installed";
        return nullptr;
    }
    if (mp3.empty()) {
        error = "empty audio data";
        return nullptr;
    }
    try {
        return Current()(mp3, name, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}
