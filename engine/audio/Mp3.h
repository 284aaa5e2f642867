// MP3 decoding to interleaved float samples at the stream's own rate and channel count, through
// libmpg123: the decoding core of AudioClip::DecodeMp3, apart so a bench driver can time it as a
// small process of its own. Stateless; any thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Bytes.h"

namespace engine {

struct Mp3Pcm {
    UninitializedVector<float> samples;  // interleaved, -1..1
    long rate = 0;
    int channels = 0;
};

// False and `why` set when the bytes are not a playable MP3; a damaged tail keeps what decoded.
bool DecodeMp3Pcm(std::span<const uint8_t> bytes, Mp3Pcm& out, std::string* why);

}  // namespace engine
