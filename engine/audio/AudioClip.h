// Decoded sound held in the mixer's format (44.1 kHz, stereo, float) whatever the source file was;
// the source's own rate and channel count are kept for reference. Built by the decoders below and
// by the resource loader ("Audios/..." as .wav or .mp3). Shared, immutable once built, so the SDL
// audio thread may read the samples while the main thread holds the clip.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {

class AudioClip {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    // Converts interleaved PCM of any rate and channel count to the mixer's format.
    static std::shared_ptr<AudioClip> FromPcm(std::string name, std::span<const float> interleaved,
                                              int channels, int rate);

    // MP3 through libmpg123. Null and `error` set when the bytes are not a playable MP3.
    static std::shared_ptr<AudioClip> DecodeMp3(std::span<const uint8_t> bytes, std::string name,
                                                std::string* error);
    // RIFF WAVE, 8/16/24/32-bit integer or 32-bit float PCM.
    static std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, std::string name,
                                                std::string* error);
    // Picks the decoder by the bytes themselves (RIFF header or not).
    static std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, std::string name,
                                             std::string* error);

    const std::string& name() const { return name_; }
    int frequency() const { return kRate; }
    int channels() const { return kChannels; }
    int sourceFrequency() const { return sourceRate_; }
    int sourceChannels() const { return sourceChannels_; }
    int64_t samples() const { return static_cast<int64_t>(data_.size() / kChannels); }  // frames
    float length() const { return static_cast<float>(samples()) / kRate; }
    // Interleaved left/right frames.
    std::span<const float> data() const { return data_; }

private:
    std::string name_;
    UninitializedVector<float> data_;
    int sourceRate_ = kRate;
    int sourceChannels_ = kChannels;
};

}  // namespace engine
