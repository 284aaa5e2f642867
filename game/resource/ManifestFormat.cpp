/*
 * Turns manifest text into records by cutting it into lines, then fields, then numbers. Both
 * parsers are strict: one malformed line makes the whole result empty, so callers never work from
 * half a manifest. File names alone are handled per entry, a bad one being set aside in `refused`
 * while the rest is kept.
 */
#include "game/resource/ManifestFormat.h"

#include <charconv>

namespace manifest {

namespace {
std::optional<int> ToInt(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // from_chars does not accept a leading plus, so it is taken off here: " +12 " gives 12.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole field must be consumed, so "12a" is refused, as are an empty field and a number
    // too large for int.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// Cuts at any one character of `seps` and keeps empty pieces: "a||b" gives "a", "", "b". The loop
// runs one step past the end to add the last piece, so the result has at least one element and
// callers may read [0] unchecked.
std::vector<std::string_view> Split(std::string_view s, std::string_view seps) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || seps.find(s[i]) != std::string_view::npos) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// "Ver:12" or "Ver:12|FileCount:3"; the value after the colon.
std::optional<int> Field(std::string_view part, std::string_view key) {
    if (!part.starts_with(key)) return std::nullopt;
    return ToInt(part.substr(key.size()));
}
}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // CRLF leaves an empty piece between its two characters, which the filter below drops.
    for (auto line : Split(text, "\r\n"))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::optional<VersionList> ParseVersionList(std::string_view text) {
    VersionList out;
    for (auto line : SplitLines(text)) {
        // May stand on any line, the last one winning; without it `ver` stays 0. MergeStored
        // relies on this to parse single lines of either kind.
        if (line.starts_with("Ver:")) {
            auto v = ToInt(line.substr(4));
            if (!v) return std::nullopt;
            out.ver = *v;
            continue;
        }
        auto parts = Split(line, "|");
        if (parts.size() < 3) return std::nullopt;
        auto count = ToInt(parts[2]);
        if (!count) return std::nullopt;
        out.groups.push_back({std::string(parts[0]), std::string(parts[1]), *count});
    }
    return out;
}

std::string NormaliseName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool IsSafeEntryName(std::string_view raw) {
    // Slashes are unified first so that "..\x" is split and caught like "../x".
    const std::string name = NormaliseName(raw);
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    if (name.size() > 1 && name[1] == ':') return false;  // a drive letter
    // A trailing or doubled slash fails too, as "a/" splits into "a" and "".
    for (auto part : Split(name, "/"))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

std::optional<GroupManifest> ParseGroupManifest(std::string_view text, bool stored) {
    auto lines = SplitLines(text);
    if (lines.empty()) return std::nullopt;
    GroupManifest out;
    auto head = Split(lines[0], "|");
    auto ver = Field(head[0], "Ver:");
    if (!ver) return std::nullopt;
    out.ver = *ver;
    if (head.size() > 1) {
        auto count = Field(head[1], "FileCount:");
        if (!count) return std::nullopt;
        out.fileCount = *count;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        auto parts = Split(lines[i], "|@");
        // Fields past the expected ones are ignored.
        if (parts.size() < (stored ? 4u : 3u)) return std::nullopt;
        FileLine f{std::string(parts[0]), std::string(parts[1]), 0, -1};
        auto size = ToInt(parts[2]);
        if (!size) return std::nullopt;
        f.size = *size;
        if (stored) {
            auto code = ToInt(parts[3]);
            // VerInfo::ReadLocal splits the code with / 16 arithmetic that assumes it is not
            // negative.
            if (!code || *code < 0) return std::nullopt;
            f.code = *code;
        }
        // Comes after the number checks, so a malformed line fails the parse even when its name
        // would be refused. The refused list keeps the name as it was written.
        if (!IsSafeEntryName(f.name)) {
            out.refused.push_back(f.name);
            continue;
        }
        f.name = NormaliseName(f.name);
        out.files.push_back(std::move(f));
    }
    return out;
}

}  // namespace manifest
