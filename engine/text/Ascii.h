// ASCII case for protocol and identifier text (header names, locale codes, ad formats): only
// A-Z change, whatever the process locale says, so a Turkish locale never turns "I" into a
// dotless i in a key. Player-facing text folds through CaseFold instead. Plain functions; any thread.
#pragma once
#include <string>
#include <string_view>

namespace engine::text {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

}  // namespace engine::text
