#include "engine/audio/Mp3.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace engine {
namespace {

void InitMpg123Once() {
    static std::once_flag once;
    std::call_once(once, [] {
#if MPG123_API_VERSION < 46
        mpg123_init();
#endif
    });
}

struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    ~Mpg123Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

// Eight at a time, a trip count the compiler turns into vector instructions even at -O2.
void ToFloat(const int16_t* __restrict in, size_t n, float* __restrict out) {
    constexpr float k = 1.f / 32768.f;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t j = 0; j < 8; ++j) out[i + j] = static_cast<float>(in[i + j]) * k;
    for (; i < n; ++i) out[i] = static_cast<float>(in[i]) * k;
}

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

bool DecodeMp3Pcm(std::span<const uint8_t> bytes, Mp3Pcm& out, std::string* why) {
    out = Mp3Pcm{};
    InitMpg123Once();
    Mpg123Handle m;
    int err = MPG123_OK;
    m.h = mpg123_new(nullptr, &err);
    if (!m.h) return Fail(why, "the MP3 decoder could not start");
    // Quiet: a broken file is reported through `error`, never on stderr. The resync limit keeps
    // the decoder from "finding" frames deep inside something that is not MP3 at all.
    mpg123_param(m.h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(m.h, MPG123_RESYNC_LIMIT, 4096, 0);
    mpg123_format_none(m.h);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(m.h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(m.h) != MPG123_OK) return Fail(why, "the MP3 decoder could not start");
    if (mpg123_feed(m.h, bytes.data(), bytes.size()) != MPG123_OK)
        return Fail(why, "the MP3 data was refused");

    long& rate = out.rate;
    int& channels = out.channels;
    int encoding = 0;
    // A song's samples are tens of megabytes written once front to back: the buffer is made once
    // at the length the stream says, left uninitialised, and its pages are mapped on a second
    // core while this one decodes (a fault per 4 KB costs about what decoding that much does).
    UninitializedVector<float>& pcm = out.samples;
    std::optional<FaultInAhead> pages;
    size_t at = 0;
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t done = 0;
        // Frame by frame straight out of the decoder's own buffer: one copy, into the clip.
        const int r = mpg123_decode_frame(m.h, &frameNumber, &audio, &done);
        if (r == MPG123_NEW_FORMAT) {
            if (channels != 0)
                return Fail(why, "the stream changes format mid-way");  // not something our content has
            mpg123_getformat(m.h, &rate, &channels, &encoding);
            continue;
        }
        if (done && audio) {
            if (!pages) {
                // The encoder's info frame gives the length, but a damaged one may claim anything:
                // no MP3 carries more than about 24 samples per byte, so that bounds the guess.
                const off_t length = mpg123_length(m.h);
                const size_t most = bytes.size() * 24;
                const size_t frames =
                    length > 0 ? std::min(static_cast<size_t>(length), most) : bytes.size() * 12;
                pcm.resize(frames * static_cast<size_t>(channels) + 4096);
                pages.emplace(pcm.data(), pcm.size() * sizeof(float));
            }
            // 16-bit out of the decoder: its integer synthesis is the fastest it has, and the
            // scaling below costs less than its float path.
            const int16_t* s16 = reinterpret_cast<const int16_t*>(audio);
            const size_t n = done / sizeof(int16_t);
            if (at + n > pcm.size()) {
                pages.reset();  // the stream was longer than it said: the buffer moves
                pcm.resize(std::max(pcm.size() * 5 / 4, at + n));
            }
            ToFloat(s16, n, pcm.data() + at);
            at += n;
        }
        if (r == MPG123_OK) continue;
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (at == 0) return Fail(why, std::string("not an MP3 file (") + mpg123_plain_strerror(r) + ")");
        break;  // a damaged tail: keep what decoded
    }
    pages.reset();
    pcm.resize(at);
    if (channels == 0 || pcm.empty()) return Fail(why, "not an MP3 file (no audio frames found)");
    return true;
}

}  // namespace engine
