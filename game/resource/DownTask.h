// One request of the resource core: where it goes, who gets the result and its progress. Created
// and owned by GunResmgrNative (shared with the runner that runs it). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/resource/DownloadTaskHandler.h"

namespace engine {
class WebRequest;
}

class DownTask {
public:
    using OnLoad = std::function<void(engine::WebRequest* request, const std::string& tag)>;
    using ProgressFn = std::function<void(float)>;
    // A listener that can be told apart from another, so adding it twice keeps one registration.
    using ProgressListener = std::shared_ptr<const ProgressFn>;

    DownTask(std::string url, std::string path, std::string tag, bool download, OnLoad onload, ProgressFn progress);

    void AddLoadListener(OnLoad listener) { onload = std::move(listener); }
    void AddProgressListener(ProgressListener listener);
    void OnProgress(float value);
    void OnLoadDone(engine::WebRequest* request);
    bool HasProgress() const { return static_cast<bool>(onProgress) || !progressListeners.empty(); }

    std::string path, tag, url;
    OnLoad onload;
    ProgressFn onProgress;
    std::vector<ProgressListener> progressListeners;
    bool download = false;
    bool isDone = false;
    float progress = 0;
    // For a download: what the server's manifest says the file is, checked before it is kept.
    DownloadTaskHandler::Expect expect;
    // A body longer than this is refused as it arrives (0: the request's own bound).
    uint64_t maxBytes = 0;
};
