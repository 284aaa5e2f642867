// Any sound file a player owns, opened to be read through once or more: what kind of file it is,
// its title and artist, how long it says it lasts, and its sound decoded in pieces (the mixer's
// format: 44.1 kHz interleaved stereo float), so a long song never sits in memory whole. MP3 goes
// through libmpg123, the decoder the game plays it with (free-format files too); everything else
// through FFmpeg's libavformat and libavcodec. Stretches that do not decode are collected as
// damage with their place in the song. One reader per thread; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::media {

inline constexpr int kRate = 44100;

struct AudioTags {
    std::string title, artist;  // as the file has them; not yet checked as UTF-8
};

// A part of the song that did not decode: from `from` seconds of the decoded sound on, about
// `seconds` of it are missing or were skipped.
struct DamagedSpan {
    double from = 0, seconds = 0;
};

class AudioFileReader {
public:
    enum class OpenError { None, NotAudio, Unreadable };

    // Null with `why` (and `kind`) set when the file is not sound this reader can decode.
    static std::unique_ptr<AudioFileReader> Open(const std::filesystem::path& file, std::string* why,
                                                 OpenError* kind = nullptr);
    virtual ~AudioFileReader() = default;

    // FFmpeg's name of the container ("mp3", "ogg", "flac", "wav", "mov,mp4,m4a,3gp,3g2,mj2", ...).
    virtual const std::string& format() const = 0;
    virtual bool isMp3() const = 0;
    // The whole file, for an MP3 (kept as it is); empty for other kinds.
    virtual std::span<const uint8_t> mp3Bytes() const = 0;
    virtual const AudioTags& tags() const = 0;
    // What the file's headers say of its length, before anything is decoded; 0 when they do not.
    virtual double declaredSeconds() const = 0;

    // The next piece of sound into `stereo` (replacing what it held); false once the song is over.
    virtual bool Read(std::vector<float>& stereo) = 0;
    // Back to the start for another pass; false when the file cannot be read again.
    virtual bool Rewind() = 0;
    // Damage met so far (an MP3's is known at open, from its frames).
    virtual const std::vector<DamagedSpan>& damage() const = 0;
};

// Whether `bytes` start like an MP3: an ID3 tag, or MPEG audio frames back to back (free-format
// frames too), within the first few kilobytes.
bool LooksLikeMp3(std::span<const uint8_t> bytes);

// The stretches of an MP3 between its frames that are neither frames nor tags (zeroed or
// overwritten bytes), as time in the decoded sound.
std::vector<DamagedSpan> FindMp3Damage(std::span<const uint8_t> bytes);

}  // namespace engine::media
