/*
 * Lets libmpg123 decode MP3 bytes already in memory. OpenMemory hands the library Read and Seek as
 * callbacks, with the MemoryFile as their handle, so that object and its bytes must outlive the
 * open decoder. UseOurFormat is for callers that want 16-bit samples, which ToFloat then scales.
 */
#include "engine/audio/Mpg123.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine::detail {
namespace {

// At the end `take` is 0, which the library reads as end of file. The subtraction cannot wrap
// because `at` starts at 0 and neither callback moves it past the size.
mpg123_ssize_t Read(void* handle, void* out, size_t n) {
    auto* m = static_cast<MemoryFile*>(handle);
    const size_t take = std::min(n, m->bytes.size() - m->at);
    std::memcpy(out, m->bytes.data() + m->at, take);
    m->at += take;
    return static_cast<mpg123_ssize_t>(take);
}

off_t Seek(void* handle, off_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(handle);
    const off_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off_t>(m->at)
                                            : static_cast<off_t>(m->bytes.size());
    const off_t to = base + offset;
    // Landing exactly on the size is allowed, so the library can seek to the end to learn the
    // length; a refused seek leaves `at` where it was.
    if (to < 0 || to > static_cast<off_t>(m->bytes.size())) return -1;
    m->at = static_cast<size_t>(to);
    return to;
}

}  // namespace

void InitMpg123Once() {
    static std::once_flag once;
    std::call_once(once, [] {
#if MPG123_API_VERSION < 46
        mpg123_init();
#endif
    });
}

Mpg123Handle::Mpg123Handle() {
    InitMpg123Once();
    int err = MPG123_OK;
    h = mpg123_new(nullptr, &err);
}

Mpg123Handle::~Mpg123Handle() {
    if (!h) return;
    if (open) mpg123_close(h);
    mpg123_delete(h);
}

void UseOurFormat(mpg123_handle* h) {
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, 4096, 0);
    // A new handle accepts many formats, so they are cleared before the wanted ones are added.
    mpg123_format_none(h);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

bool OpenMemory(Mpg123Handle& h, MemoryFile& file) {
    if (!h.h) return false;
    if (mpg123_replace_reader_handle(h.h, Read, Seek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(h.h, &file) != MPG123_OK) return false;
    h.open = true;
    return true;
}

// Eight at a time, a trip count the compiler turns into vector instructions even at -O2.
void ToFloat(const int16_t* __restrict in, size_t n, float* __restrict out) {
    // -32768 becomes exactly -1 and 32767 just under 1.
    constexpr float k = 1.f / 32768.f;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t j = 0; j < 8; ++j) out[i + j] = static_cast<float>(in[i + j]) * k;
    for (; i < n; ++i) out[i] = static_cast<float>(in[i]) * k;
}

}  // namespace engine::detail
