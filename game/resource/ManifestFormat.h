// The three manifest text formats read into plain records: the version list ("Ver:N" then
// "group|hash|count"), the group manifest ("Ver:N|FileCount:M" then "name|hash|size", "@" also
// separating) and its stored form with a state code per file. Pure functions over text; any thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manifest {

struct GroupLine {
    std::string name, hash;
    int count = 0;
};
struct VersionList {
    int ver = 0;
    std::vector<GroupLine> groups;
};
struct FileLine {
    std::string name, hash;
    int size = 0;
    int code = -1;  // stored manifests only
};
struct GroupManifest {
    int ver = 0;
    int fileCount = 0;
    std::vector<FileLine> files;
    std::vector<std::string> refused;  // names that would leave the group folder
};

// Lines split at LF or CR, empty ones dropped, a leading byte-order mark removed.
std::vector<std::string_view> SplitLines(std::string_view text);
// Nothing when a number does not parse.
std::optional<VersionList> ParseVersionList(std::string_view text);
// `stored`: every file line must carry a fourth field, the state code; otherwise the read fails.
std::optional<GroupManifest> ParseGroupManifest(std::string_view text, bool stored);
// A name stays inside its group folder: relative, no "." or ".." element, no empty element, no
// NUL, after backslashes became slashes.
bool IsSafeEntryName(std::string_view name);
std::string NormaliseName(std::string_view name);

}  // namespace manifest
