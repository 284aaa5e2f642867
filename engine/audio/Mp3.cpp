#include "engine/audio/Mp3.h"

#include "engine/audio/Mpg123.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace engine {
namespace {

using detail::ToFloat;

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

bool DecodeMp3Pcm(std::span<const uint8_t> bytes, Mp3Pcm& out, std::string* why) {
    out = Mp3Pcm{};
    detail::Mpg123Handle m;
    if (!m.h) return Fail(why, "the MP3 decoder could not start");
    detail::UseOurFormat(m.h);
    if (mpg123_open_feed(m.h) != MPG123_OK) return Fail(why, "the MP3 decoder could not start");
    m.open = true;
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
