// Writing rendered sound out: 16-bit WAV and MP3 through LAME (CBR 160 kbps, 44.1 kHz stereo,
// with the encoder's info frame so decoders trim its delay and padding). Any thread; each call
// owns its encoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Interleaved float PCM at 44.1 kHz with `channels` channels.
std::vector<uint8_t> EncodeWav(const std::vector<float>& pcm, int channels);
// Stereo at 44.1 kHz, as every song ships. Throws std::runtime_error when the encoder refuses.
std::vector<uint8_t> EncodeMp3(const std::vector<float>& stereo);
// Stereo PCM at 44.1 kHz written as an MP3 of `channels` (1 or 2) at `rate` (LAME resamples and
// mixes down), for files such as a player's own recordings bring.
std::vector<uint8_t> EncodeMp3As(const std::vector<float>& stereo, int channels, int rate);

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace synth
