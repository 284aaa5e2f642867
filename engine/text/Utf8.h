// Writing code points as UTF-8, shared by the text passes that decode, change and re-encode a
// string (case folding, Arabic shaping). Plain functions; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace engine::text {

// Appends `c` (at most U+10FFFF) to `out` in one to four bytes.
void AppendUtf8(std::string& out, uint32_t c);

}  // namespace engine::text
