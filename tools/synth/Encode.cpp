/*
 * Turns interleaved float PCM into the bytes of a WAV or MP3 file, and puts bytes on disk. Both
 * encoders build the whole file in memory and return it, so nothing reaches the disk until a
 * caller passes the result to WriteFileBytes. An MP3 call sets up its own LAME encoder, feeds it
 * in chunks, flushes it and only then overwrites the start of the stream with the info frame; that
 * order matters.
 */
#include "tools/synth/Encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/synth/Synth.h"

namespace synth {

namespace {
// Low byte first whatever the host's byte order, as RIFF requires: 44100 (0xAC44) goes out as 44
// AC 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<float>& pcm, int channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the tag and the size field itself: 44 header bytes less 8 gives 36.
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(channels));
    Put32(b, kRate);
    Put32(b, static_cast<uint32_t>(kRate * channels * 2));
    Put16(b, static_cast<uint16_t>(channels * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (float v : pcm) {
        // Clamping comes first so that a peak above 1 flattens instead of wrapping to the opposite
        // sign. 0.5 becomes 16384 and -1 becomes -32767.
        const int s = static_cast<int>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return b;
}

std::vector<uint8_t> EncodeMp3(const std::vector<float>& stereo) {
    return EncodeMp3As(stereo, 2, kRate);
}

std::vector<uint8_t> EncodeMp3As(const std::vector<float>& stereo, int channels, int rate) {
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error("LAME would not start");
    // Closes the encoder on every way out, including the throws below.
    struct Closer {
        lame_global_flags* l;
        ~Closer() { lame_close(l); }
    } closer{lame};
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 160);
    lame_set_quality(lame, 7);  // fast, and plenty for synthesised material
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) throw std::runtime_error("LAME refused the settings");

    const int frames = static_cast<int>(stereo.size() / 2);
    std::vector<uint8_t> mp3;
    // 160 kbps is 20000 bytes per 44100 frames, about 0.45 a frame, so half a byte each usually
    // avoids regrowth.
    mp3.reserve(static_cast<size_t>(frames) / 2);
    constexpr int kChunk = 1152 * 16;
    // LAME's documented worst case for one call: 1.25 bytes per frame plus 7200, here 30240 bytes.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * kChunk + 7200));
    for (int at = 0; at < frames; at += kChunk) {
        const int n = std::min(kChunk, frames - at);
        const int got = lame_encode_buffer_interleaved_ieee_float(
            lame, stereo.data() + static_cast<size_t>(at) * 2, n, buf.data(), static_cast<int>(buf.size()));
        if (got < 0) throw std::runtime_error("LAME failed to encode (" + std::to_string(got) + ")");
        mp3.insert(mp3.end(), buf.begin(), buf.begin() + got);
    }
    const int tail = lame_encode_flush(lame, buf.data(), static_cast<int>(buf.size()));
    if (tail < 0) throw std::runtime_error("LAME failed to flush");
    mp3.insert(mp3.end(), buf.begin(), buf.begin() + tail);
    // The info frame goes over the placeholder LAME wrote first: it tells decoders the delay and
    // padding to trim, so decoded sound lines up with what was rendered.
    const size_t tagSize = lame_get_lametag_frame(lame, buf.data(), buf.size());
    if (tagSize > 0 && tagSize <= mp3.size()) std::memcpy(mp3.data(), buf.data(), tagSize);
    return mp3;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    const std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, so the final name never points at a
        // file still being written.
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    std::filesystem::rename(tmp, path);
}

}  // namespace synth
