// Case-insensitive matching of what players type against names (the song search): text folded
// to one case for the scripts that have case (Latin with its accents, Vietnamese, Greek,
// Cyrillic, full-width Latin), left as it is for those that have none (Arabic, CJK, Thai...).
// Any thread.
#pragma once
#include <string>
#include <string_view>

namespace engine::text {

// UTF-8 in, UTF-8 out, every cased letter in its small form ("ß" as "ss"); invalid bytes pass
// through unchanged.
std::string FoldCase(std::string_view utf8);
// Whether `text` holds `query`, both folded; an empty query is found everywhere.
bool ContainsFolded(std::string_view text, std::string_view query);

}  // namespace engine::text
