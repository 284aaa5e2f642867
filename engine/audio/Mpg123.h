// What every user of libmpg123 in engine/audio shares: the library's one-time start, a handle
// that closes itself, the settings our decoding always uses (quiet, a resync limit, 16-bit output
// at the rates MP3 has), and an MP3 held in memory read as a seekable stream. Private to
// engine/audio and its media reader (it names libmpg123's own types); any thread, one handle per
// thread at a time.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <span>

struct mpg123_handle_struct;  // libmpg123's handle; its header stays in the .cpp files

namespace engine::detail {

using mpg123_handle = ::mpg123_handle_struct;

void InitMpg123Once();

struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    bool open = false;
    Mpg123Handle();
    ~Mpg123Handle();
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;
};

// Quiet (a broken file is reported to the caller, never on stderr), a resync limit (so the decoder
// does not "find" frames deep inside something that is not MP3 at all) and 16-bit output at every
// MPEG rate: its integer synthesis is the fastest it has, and scaling to float costs less than
// its float path.
void UseOurFormat(mpg123_handle* h);

// Bytes in memory as the decoder's file: reading and seeking within them.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};
// Opens `file` on `h` through a reader over the bytes; false when the decoder refuses it.
bool OpenMemory(Mpg123Handle& h, MemoryFile& file);

// 16-bit samples to floats in -1..1, the scale the whole-file decoder uses.
void ToFloat(const int16_t* in, size_t n, float* out);

}  // namespace engine::detail
