// Song audio as it is downloaded: any bytes through the game's audio decoder, which hands them to
// the engine's streamed MP3 clip over libmpg123. Bytes that are not a playable MP3 may only be
// refused with a reason; a clip that comes out reads, as the mixer reads it (straight through, and
// again from its middle after a seek), as whole stereo frames of finite samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Stream.h"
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
    if (clip->samples() <= 0 || !clip->streamed()) std::abort();
    engine::detail::Mp3Reader reader(clip->mp3());
    static float block[2 * 4096];
    auto check = [&](int64_t from) {
        for (int64_t at = from; at < clip->samples();) {
            const int64_t n = reader.Read(at, block, 4096);
            if (n < 0 || n > 4096) std::abort();
            if (n == 0) break;  // a damaged tail ends the song early
            for (int64_t i = 0; i < 2 * n; ++i)
                if (!std::isfinite(block[i])) std::abort();
            at += n;
        }
    };
    check(0);
    check(clip->samples() / 2);
    return 0;
}
