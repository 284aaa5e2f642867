// Writing code points as UTF-8, shared by the text passes that decode, change and re-encode a
// string (case folding, Arabic shaping), and making text from outside (a file's tags) fit to
// show and store. Plain functions; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::text {

// Appends `c` (at most U+10FFFF) to `out` in one to four bytes.
void AppendUtf8(std::string& out, uint32_t c);

// `raw` as valid UTF-8 on one line: every byte that is not part of a well-formed character becomes
// U+FFFD, control characters go (tabs and line breaks become spaces), runs of spaces become one,
// the ends are trimmed, and the text is cut to at most `maxBytes` bytes at a character boundary.
std::string CleanLine(std::string_view raw, size_t maxBytes);

}  // namespace engine::text
