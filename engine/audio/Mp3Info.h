// What an MP3 file says of itself without being decoded: its title and artist, from its ID3v2 tag
// or, failing that, its ID3v1 tag (libmpg123's own ID3 reader), and how long it plays, from its
// frame headers. Pure function over the file's bytes; any thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace engine {

struct Mp3Info {
    std::string title, artist;  // UTF-8; empty when the file does not say
    double seconds = 0;         // 0 when no MPEG audio frame was found
};

Mp3Info ReadMp3Info(std::span<const uint8_t> bytes);

}  // namespace engine
