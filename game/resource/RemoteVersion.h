// The server's manifest, fetched on request and merged into the local one: groups whose version
// rose get their changed files marked for update and their new files added as server-only.
// Owned by GunResmgrNative. Main thread only.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class WebRequest;
}
class LocalVersion;

class RemoteVersion {
public:
    struct FileInfo {
        std::string name, hash;
        int length = 0;
    };
    struct Group {
        std::string group, hash;
        int filecount = 0;
        int ver = 0;
        std::map<std::string, FileInfo> files;
        std::vector<std::string> order;
    };

    int ver = 0;
    std::map<std::string, Group> groups;

    using OnLoad = std::function<void(const std::optional<std::string>& error)>;
    void BeginInit(OnLoad onload, std::vector<std::string> _groups, const LocalVersion& local);
    // Applies the fetched manifest to `local` and saves it; returns the (added, updated) counts.
    std::pair<int, int> MergeInto(LocalVersion& local, const std::vector<std::string>& requested) const;

private:
    void OnList(engine::WebRequest* request, const LocalVersion& local);
    void OnGroup(engine::WebRequest* request, const std::string& group);
    OnLoad onload_;
    std::vector<std::string> groups_;
    int pending_ = 0;
};
