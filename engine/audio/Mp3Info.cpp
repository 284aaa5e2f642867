#include "engine/audio/Mp3Info.h"

#include "engine/audio/Mpg123.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

std::string Text(const mpg123_string* s) {
    if (!s || !s->p || s->fill == 0) return {};
    return std::string(s->p, strnlen(s->p, s->fill));
}

// ID3v1 fields are fixed-width, padded with spaces or zeros, in no stated encoding: only plain
// ASCII is taken as it is.
std::string Field(const char* p, size_t n) {
    std::string s(p, strnlen(p, n));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '?';
    return s;
}

}  // namespace

Mp3Info ReadMp3Info(std::span<const uint8_t> bytes) {
    Mp3Info tags;
    detail::Mpg123Handle h;
    if (!h.h) return tags;
    mpg123_param(h.h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Seekable, so the reader can look at the end of the file for ID3v1.
    detail::MemoryFile memory{bytes, 0};
    if (!detail::OpenMemory(h, memory)) return tags;
    // The tags are read with the stream's first frame.
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(h.h, &rate, &channels, &encoding);
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if ((mpg123_meta_check(h.h) & MPG123_ID3) && mpg123_id3(h.h, &v1, &v2) == MPG123_OK) {
        if (v2) {
            tags.title = Text(v2->title);
            tags.artist = Text(v2->artist);
        }
        if (v1 && tags.title.empty()) tags.title = Field(v1->title, sizeof v1->title);
        if (v1 && tags.artist.empty()) tags.artist = Field(v1->artist, sizeof v1->artist);
    }
    // Every frame header counted, not what an encoder's info frame claims.
    if (rate > 0 && mpg123_scan(h.h) == MPG123_OK) {
        const off_t samples = mpg123_length(h.h);
        if (samples > 0) tags.seconds = static_cast<double>(samples) / static_cast<double>(rate);
    }
    return tags;
}

}  // namespace engine
