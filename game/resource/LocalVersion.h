// The local manifest: the packaged version list and group manifests merged with the ones stored
// in the cache, so each file is read from the package, from the cache, or first downloaded.
// Owned by GunResmgrNative. Main thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/resource/VerInfo.h"

namespace engine {
class WebRequest;
}

class LocalVersion {
public:
    int ver = 0;
    std::vector<std::string> mGroups;
    std::map<std::string, std::shared_ptr<VerInfo>> groups;

    // Embedded stage, then the merge with the stored manifests; `onInit` when done.
    void BeginInit(std::function<void()> onInit, std::vector<std::string> _groups);
    // Saves land on the background writer (FileUtility), durably and in order, off the frame.
    void Save();
    void Save(const std::vector<std::string>& groups);
    void SaveGroup(const std::string& group);
    VerInfo* Find(const std::string& group) const;

private:
    void OnVersionList(engine::WebRequest* request);
    void OnGroupManifest(engine::WebRequest* request, const std::string& group);
    void MergeStored();
    void Write(const std::vector<std::string>& groups, bool background);
    void Finish();

    std::function<void()> onInit_;
    int pending_ = 0;
    std::map<std::string, std::string> listHashes_;
    std::map<std::string, int> listCounts_;
};
