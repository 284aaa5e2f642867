// A song played from its MP3 a block at a time rather than decoded whole: the file's bytes with
// the decoder's frame index (made once, when the clip is made), and a reader that decodes what
// the mixer asks for, from any frame. What it hands out is sample for sample what the whole-file
// decoder makes (AudioClip::DecodeMp3): the mixer's format, other rates brought to it the same
// way, so a seek (a relive's rewind, a preview's loop) lands on the very frame a decoded clip
// would. Private to engine/audio. A source is immutable and shared; a reader belongs to one voice
// and is used under the mixer's lock (the main thread and the device thread, one at a time).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine::detail {

struct Mpg123Handle;
struct MemoryFile;

struct Mp3Source {
    Bytes bytes;
    std::vector<off_t> index;  // file offsets of every `indexStep`-th MPEG frame
    off_t indexStep = 0;
    int64_t sourceFrames = 0;  // at the file's own rate
    long rate = 0;
    int channels = 0;
    int64_t frames = 0;  // in the mixer's format
};

// Scans the whole file (frame headers only, no decoding); null and `why` set when it is not a
// playable MP3.
std::shared_ptr<const Mp3Source> ScanMp3(Bytes bytes, std::string* why);

class Mp3Reader {
public:
    explicit Mp3Reader(std::shared_ptr<const Mp3Source> source);
    ~Mp3Reader();
    Mp3Reader(const Mp3Reader&) = delete;
    Mp3Reader& operator=(const Mp3Reader&) = delete;

    // Writes mixer frames [position, position + count) into `out` (interleaved stereo); returns
    // how many there were (fewer at the end of the song).
    int64_t Read(int64_t position, float* out, int64_t count);

private:
    // Makes the decoded source frames [from, to) available in `pcm_` (fewer at the end).
    void Need(int64_t from, int64_t to);
    float Sample(int64_t frame, int channel) const;

    std::shared_ptr<const Mp3Source> source_;
    std::unique_ptr<Mpg123Handle> handle_;
    std::unique_ptr<MemoryFile> file_;
    std::vector<float> pcm_;  // source frames from `begin_`, interleaved at the source's channels
    std::vector<int16_t> scratch_;
    int64_t begin_ = 0;
    int64_t decoded_ = 0;  // the decoder's position: one past the last frame in pcm_
    bool ok_ = false;
};

}  // namespace engine::detail
