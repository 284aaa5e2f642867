// Sound in the mixer's format (44.1 kHz, stereo, float) whatever the source file was; the source's
// own rate and channel count are kept for reference. Either decoded whole (effects, and whatever
// analysis reads: `data`) or, for songs, kept as its MP3 and decoded a block at a time as it plays
// (`streamed`: a 20-minute song costs its file, not 400 MB of samples; `data` is empty). Built by
// the decoders below and by the resource loader ("Audios/..." as .wav or .mp3). Shared, immutable
// once built, so the SDL audio thread may read it while the main thread holds the clip.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {

namespace detail {
struct Mp3Source;
}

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
    // The same MP3 kept as it is and played from its bytes a block at a time, sample for sample
    // what DecodeMp3 would hold. Null and `error` set when the bytes are not a playable MP3.
    static std::shared_ptr<AudioClip> StreamMp3(Bytes bytes, std::string name, std::string* error);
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
    int64_t samples() const { return frames_; }  // frames
    float length() const { return static_cast<float>(samples()) / kRate; }
    // Interleaved left/right frames; empty for a streamed clip.
    std::span<const float> data() const { return data_; }
    bool streamed() const { return mp3_ != nullptr; }
    // What a streamed clip plays from (engine/audio's mixer opens its reader on it).
    const std::shared_ptr<const detail::Mp3Source>& mp3() const { return mp3_; }

private:
    std::string name_;
    UninitializedVector<float> data_;
    std::shared_ptr<const detail::Mp3Source> mp3_;
    int64_t frames_ = 0;
    int sourceRate_ = kRate;
    int sourceChannels_ = kChannels;
};

}  // namespace engine
