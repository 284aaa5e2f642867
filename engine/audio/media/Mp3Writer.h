// Sound encoded to MP3 as it comes (LAME), for songs the game keeps in the format it plays: a
// file of another kind, or one whose level had to be changed. 44.1 kHz interleaved stereo float
// in, the whole MP3 (with its info frame, so decoders know its exact length) out. One writer per
// song; any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::media {

class Mp3Writer {
public:
    // Null with `why` set when LAME will not start. VBR at `quality` (LAME's -V, 0 best .. 9).
    static std::unique_ptr<Mp3Writer> Create(std::string* why, int quality = 2);
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    bool Add(std::span<const float> stereo);
    // Flushes the encoder and writes the info frame over its placeholder; the writer is done.
    bool Finish();
    std::vector<uint8_t>& bytes() { return mp3_; }

private:
    explicit Mp3Writer(void* lame) : lame_(lame) {}
    void* lame_;
    std::vector<uint8_t> mp3_;
    std::vector<unsigned char> buf_;
};

}  // namespace engine::media
