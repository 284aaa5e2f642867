// A player's own files as the importer first reads them: any bytes through the MP3 sniffing and
// the frame walk that finds damaged stretches, and any bytes as a tag's text. The walk may only
// report spans in order, inside the song, of finite length; the text that comes out is valid
// UTF-8 on one line, no longer than asked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/media/AudioFileReader.h"
#include "engine/text/Utf8.h"

namespace {

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    (void)engine::media::LooksLikeMp3(bytes);
    double last = 0;
    for (const auto& d : engine::media::FindMp3Damage(bytes)) {
        if (!std::isfinite(d.from) || !std::isfinite(d.seconds) || d.from < last || d.seconds <= 0)
            std::abort();
        last = d.from;
    }
    const size_t most = size % 64;
    const std::string line =
        engine::text::CleanLine(std::string_view(reinterpret_cast<const char*>(data), size), most);
    if (line.size() > most || !ValidUtf8(line)) std::abort();
    for (char c : line)
        if (c == '\n' || c == '\r' || c == '\t') std::abort();
    return 0;
}
