/*
 * Encodes 44.1 kHz stereo float to a variable-bitrate MP3 held in memory. Create sets up LAME, Add
 * appends encoded bytes to mp3_, and Finish flushes the encoder and fills in the info frame at the
 * front. Finish also closes the encoder, so Add and Finish both return false after it.
 */
#include "engine/audio/media/Mp3Writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace engine::media {

namespace {
lame_global_flags* Lame(void* p) {
    return static_cast<lame_global_flags*>(p);
}
}  // namespace

std::unique_ptr<Mp3Writer> Mp3Writer::Create(std::string* why, int quality) {
    lame_global_flags* lame = lame_init();
    if (!lame) {
        if (why) *why = "the MP3 encoder would not start";
        return nullptr;
    }
    lame_set_in_samplerate(lame, 44100);
    lame_set_out_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, static_cast<float>(std::clamp(quality, 0, 9)));
    // Makes LAME put a placeholder frame first, which Finish overwrites.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        if (why) *why = "the MP3 encoder refused its settings";
        return nullptr;
    }
    return std::unique_ptr<Mp3Writer>(new Mp3Writer(lame));
}

Mp3Writer::~Mp3Writer() {
    if (lame_) lame_close(Lame(lame_));
}

bool Mp3Writer::Add(std::span<const float> stereo) {
    if (!lame_) return false;
    constexpr size_t kChunk = 1152 * 16;
    // LAME's worst case, 1.25 bytes a sample plus 7200: 30240 bytes for 18432 frames. 20000 frames
    // are encoded as 18432 and then 1568.
    buf_.resize(static_cast<size_t>(1.25 * kChunk + 7200));
    for (size_t at = 0; at < stereo.size() / 2; at += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, stereo.size() / 2 - at));
        const int got = lame_encode_buffer_interleaved_ieee_float(Lame(lame_), stereo.data() + at * 2, n,
                                                                  buf_.data(), static_cast<int>(buf_.size()));
        if (got < 0) return false;
        // `got` may be 0 while LAME is still gathering samples for a frame.
        mp3_.insert(mp3_.end(), buf_.begin(), buf_.begin() + got);
    }
    return true;
}

bool Mp3Writer::Finish() {
    if (!lame_) return false;
    buf_.resize(16384);
    const int tail = lame_encode_flush(Lame(lame_), buf_.data(), static_cast<int>(buf_.size()));
    if (tail < 0) return false;
    mp3_.insert(mp3_.end(), buf_.begin(), buf_.begin() + tail);
    // The info frame tells decoders the encoder's delay and padding, so the decoded sound starts
    // where the beat map expects it to.
    const size_t tagSize = lame_get_lametag_frame(Lame(lame_), buf_.data(), buf_.size());
    // The frame is as long as its placeholder, so nothing behind it moves.
    if (tagSize > 0 && tagSize <= mp3_.size()) std::memcpy(mp3_.data(), buf_.data(), tagSize);
    lame_close(Lame(lame_));
    lame_ = nullptr;
    return true;
}

}  // namespace engine::media
