/*
 * Turns WAV, MP3 or raw PCM into clips at the mixer's rate with two channels, and registers the
 * loader that finds them by resource path. Decode looks at the first bytes and hands over to
 * DecodeWav or DecodeMp3; WAV samples then go through FromPcm, and both routes convert with
 * ToMixerFormat where the source differs. StreamMp3 stands apart: it only scans the file and keeps
 * the result for playing later. Failures come back as null with a reason prefixed by the clip's
 * name.
 */
#include "engine/audio/AudioClip.h"


#include <algorithm>
#include <cstring>

#include "engine/assets/Resources.h"
#include "engine/audio/Mp3.h"
#include "engine/audio/Mp3Stream.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Linear interpolation is enough here: content is authored at 44.1 kHz, other rates only come
// from outside files, and the game plays them through phone-grade speakers at worst.
UninitializedVector<float> ToMixerFormat(std::span<const float> in, int channels, int rate) {
    // Whole frames only: a trailing partial frame is dropped, and a channel count of zero or less
    // gives no frames instead of a division by zero.
    const int64_t frames = channels > 0 ? static_cast<int64_t>(in.size()) / channels : 0;
    auto sample = [&](int64_t f, int c) {
        // Mono feeds both output sides. With more than two channels the first two are kept and the
        // rest are not mixed in.
        const int src = channels == 1 ? 0 : std::min(c, channels - 1);
        return in[static_cast<size_t>(f * channels + src)];
    };
    if (rate == AudioClip::kRate) {
        UninitializedVector<float> out(static_cast<size_t>(frames) * 2);
        if (channels == 2) {
            std::copy(in.begin(), in.begin() + frames * 2, out.begin());
        } else {
            for (int64_t f = 0; f < frames; ++f) {
                out[f * 2] = sample(f, 0);
                out[f * 2 + 1] = sample(f, 1);
            }
        }
        return out;
    }
    // Without frames the neighbour index below would be -1, and a rate of zero would make the step
    // zero and divide by it.
    if (frames == 0 || rate <= 0) return {};
    // Source frames advanced per output frame. At 22050 Hz the step is 0.5, so 100 frames become
    // 200, and output frame 3 reads position 1.5: half of source frame 1 and half of frame 2.
    const double step = static_cast<double>(rate) / AudioClip::kRate;
    const int64_t outFrames = static_cast<int64_t>(static_cast<double>(frames) / step);
    UninitializedVector<float> out(static_cast<size_t>(outFrames) * 2);
    for (int64_t o = 0; o < outFrames; ++o) {
        const double pos = o * step;
        const int64_t i = static_cast<int64_t>(pos);
        const float t = static_cast<float>(pos - i);
        // The last source frame has no successor, so it is blended with itself.
        const int64_t j = std::min(i + 1, frames - 1);
        for (int c = 0; c < 2; ++c) out[o * 2 + c] = sample(i, c) * (1 - t) + sample(j, c) * t;
    }
    return out;
}

// Assembled byte by byte, so neither the pointer's alignment nor the host's byte order matters.
// The top byte is widened to unsigned first because shifting it as an int could reach the sign
// bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, std::span<const float> interleaved,
                                              int channels, int rate) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->sourceRate_ = rate;
    clip->sourceChannels_ = channels;
    clip->data_ = ToMixerFormat(interleaved, channels, rate);
    clip->frames_ = static_cast<int64_t>(clip->data_.size() / kChannels);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeMp3(std::span<const uint8_t> bytes, std::string name,
                                                std::string* error) {
    // Reads `name` by reference, so `name` may be moved from only after the last possible failure.
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    Mp3Pcm pcm;
    std::string why;
    if (!DecodeMp3Pcm(bytes, pcm, &why)) return fail(why);
    const long rate = pcm.rate;
    const int channels = pcm.channels;
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->sourceRate_ = static_cast<int>(rate);
    clip->sourceChannels_ = channels;
    // Samples already in the mixer's format are moved, not copied, which spares a second buffer
    // the size of the whole sound.
    if (rate == kRate && channels == 2)
        clip->data_ = std::move(pcm.samples);
    else
        clip->data_ = ToMixerFormat(pcm.samples, channels, static_cast<int>(rate));
    clip->frames_ = static_cast<int64_t>(clip->data_.size() / kChannels);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::StreamMp3(Bytes bytes, std::string name, std::string* error) {
    std::string why;
    auto source = detail::ScanMp3(std::move(bytes), &why);
    if (!source) {
        if (error) *error = name + ": " + why;
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->sourceRate_ = static_cast<int>(source->rate);
    clip->sourceChannels_ = source->channels;
    // `data_` stays empty here, so the length has to come from the scan, and it must be read
    // before `source` is moved away.
    clip->frames_ = source->frames;
    clip->mp3_ = std::move(source);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeWav(std::span<const uint8_t> bytes, std::string name,
                                                std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Walks the chunks in whatever order they come, skipping unknown ones. Nothing is judged until
    // the walk ends, so a data chunk ahead of the format chunk works too.
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = Le32(p + at + 4);
        const size_t body = at + 8;
        // A chunk may claim more bytes than the file holds. Clamping keeps reads inside the buffer
        // and lets a cut-off data chunk play as far as it goes.
        const size_t avail = std::min<size_t>(size, n - body);
        if (std::memcmp(p + at, "fmt ", 4) == 0 && avail >= 16) {
            format = Le16(p + body);
            channels = Le16(p + body + 2);
            rate = Le32(p + body + 4);
            bits = Le16(p + body + 14);
            if (format == 0xFFFE && avail >= 26) format = Le16(p + body + 24);  // extensible: sub-format
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            data = p + body;
            dataSize = avail;
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a size
        // of 5 moves on by 6 past the body.
        at = body + size + (size & 1);
        if (at < body) break;  // size overflowed
    }
    if (!data) return fail("WAV file without a data chunk");
    // Also catches a missing format chunk, whose zeros fail here. The checks from here on
    // guarantee that the channel count and bytes per sample used as divisors below are not zero.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return fail("WAV file with a bad format chunk");
    const bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat)
        return fail("unsupported WAV encoding " + std::to_string(format) + "/" + std::to_string(bits));
    const size_t bytesPer = static_cast<size_t>(bits / 8);
    // Rounds down to whole frames: 10 bytes of 16-bit stereo hold 5 samples, so 2 frames and a
    // count of 4.
    const size_t count = dataSize / bytesPer / static_cast<size_t>(channels) * static_cast<size_t>(channels);
    std::vector<float> pcm(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * bytesPer;
        float v = 0;
        // Each encoding is scaled to -1..1. 8-bit WAV is unsigned with silence at 128, so 0
        // becomes -1. 24-bit samples are placed in the top three bytes of an int32 so that the
        // sign comes out right: bytes 00 00 40 give 0x40000000, which is 0.5. The float is copied
        // with memcpy because `s` need not be aligned.
        if (isFloat)
            std::memcpy(&v, s, 4);
        else if (bits == 8)
            v = (s[0] - 128) / 128.f;
        else if (bits == 16)
            v = static_cast<int16_t>(Le16(s)) / 32768.f;
        else if (bits == 24)
            v = static_cast<float>(
                    static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24))) /
                2147483648.f;
        else
            v = static_cast<float>(static_cast<int32_t>(Le32(s))) / 2147483648.f;
        pcm[i] = v;
    }
    return FromPcm(std::move(name), pcm, channels, static_cast<int>(rate));
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const uint8_t> bytes, std::string name,
                                             std::string* error) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        return DecodeWav(bytes, std::move(name), error);
    return DecodeMp3(bytes, std::move(name), error);
}

namespace {
// Clips by resource path: "Audios/soundeff/tap_btn" finds tap_btn.wav or tap_btn.mp3 in any root.
const bool kClipLoaderRegistered = [] {
    Resources::RegisterLoader<AudioClip>([](std::string_view path) -> std::shared_ptr<AudioClip> {
        // The empty extension comes last, so a path that already carries its extension is found as
        // well.
        auto file = Resources::Find(path, {".wav", ".mp3", ""});
        if (!file) return nullptr;
        auto bytes = Resources::ReadBytes(*file);
        if (!bytes) return nullptr;
        std::string error;
        auto clip = AudioClip::Decode(*bytes, std::string(path), &error);
        // Only a failed decode is logged here; a file that is not found or not readable returns
        // null without a message from this loader.
        if (!clip) Log::Error("Resources: " + error);
        return clip;
    });
    return true;
}();
}  // namespace

}  // namespace engine
