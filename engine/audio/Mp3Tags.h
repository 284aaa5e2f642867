// The title and artist an MP3 file names itself by, from its ID3v2 tag or, failing that, its
// ID3v1 tag, read through libmpg123's own ID3 reader. Pure function over the file's bytes; any
// thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace engine {

struct Mp3Tags {
    std::string title, artist;  // UTF-8; empty when the file does not say
};

Mp3Tags ReadMp3Tags(std::span<const uint8_t> bytes);

}  // namespace engine
