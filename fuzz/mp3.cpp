// Song audio as it is downloaded: any bytes through the game's audio decoder, which hands them to
// the engine's MP3 decoder over libmpg123. Bytes that are not a playable MP3 may only be refused
// with a reason; a clip that comes out holds whole stereo frames of finite samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "game/resource/GunAudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    std::string error;
    const auto clip = GunAudioDecoder::Decode(std::span<const uint8_t>(data, size), "Songs/fuzz.mp3", error);
    if (!clip) {
        if (error.empty()) std::abort();
        return 0;
    }
    const auto& pcm = clip->data();
    if (clip->samples() <= 0 || pcm.size() != static_cast<size_t>(clip->samples()) * 2) std::abort();
    for (float s : pcm)
        if (!std::isfinite(s)) std::abort();
    return 0;
}
