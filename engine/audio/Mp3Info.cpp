#include "engine/audio/Mp3Info.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The bytes as a seekable stream, so the reader can look at the end of the file for ID3v1.
struct Memory {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

mpg123_ssize_t Read(void* handle, void* out, size_t n) {
    auto* m = static_cast<Memory*>(handle);
    const size_t take = std::min(n, m->bytes.size() - m->at);
    std::memcpy(out, m->bytes.data() + m->at, take);
    m->at += take;
    return static_cast<mpg123_ssize_t>(take);
}

off_t Seek(void* handle, off_t offset, int whence) {
    auto* m = static_cast<Memory*>(handle);
    const off_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off_t>(m->at)
                                            : static_cast<off_t>(m->bytes.size());
    const off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(m->bytes.size())) return -1;
    m->at = static_cast<size_t>(to);
    return to;
}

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
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return tags;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    Memory memory{bytes, 0};
    if (mpg123_replace_reader_handle(h, Read, Seek, nullptr) == MPG123_OK &&
        mpg123_open_handle(h, &memory) == MPG123_OK) {
        // The tags are read with the stream's first frame.
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(h, &rate, &channels, &encoding);
        mpg123_id3v1* v1 = nullptr;
        mpg123_id3v2* v2 = nullptr;
        if ((mpg123_meta_check(h) & MPG123_ID3) && mpg123_id3(h, &v1, &v2) == MPG123_OK) {
            if (v2) {
                tags.title = Text(v2->title);
                tags.artist = Text(v2->artist);
            }
            if (v1 && tags.title.empty()) tags.title = Field(v1->title, sizeof v1->title);
            if (v1 && tags.artist.empty()) tags.artist = Field(v1->artist, sizeof v1->artist);
        }
        // Every frame header counted, not what an encoder's info frame claims.
        if (rate > 0 && mpg123_scan(h) == MPG123_OK) {
            const off_t samples = mpg123_length(h);
            if (samples > 0) tags.seconds = static_cast<double>(samples) / static_cast<double>(rate);
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return tags;
}

}  // namespace engine
