// The content core: the queue of web requests to the package, the cache and the content server,
// at most `taskMaxCount` in flight, one finished request delivered per frame; typed loads that
// read a file where the local manifest says it lives or download it first; and the two manifest
// stages. One instance for the process (Instance); driven by GunResourceManager's Update. Main
// thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/resource/DownTask.h"
#include "game/resource/DownTaskRunner.h"
#include "game/resource/GunResInfo.h"
#include "game/resource/LocalVersion.h"
#include "game/resource/RemoteVersion.h"

struct TaskState {
    int taskcount = 0;
    int downloadcount = 0;
    float per() const { return taskcount == 0 ? 0.f : static_cast<float>(downloadcount) / static_cast<float>(taskcount); }
    std::string ToString() const { return std::to_string(downloadcount) + "/" + std::to_string(taskcount); }
};

class FrameTask {
public:
    enum class FrameState { Nothing = 0, Slow = 1, Finish = 2 };
    virtual ~FrameTask() = default;
    virtual FrameState Update() = 0;
    std::string path, tag;
};

// Reads a cached file on the frame loop.
class FrameTaskBytes : public FrameTask {
public:
    std::function<void(const std::vector<uint8_t>* bytes, const std::string& tag)> onload;
    std::string cacheurl;
    FrameState Update() override;
};

class GunResmgrNative {
public:
    static GunResmgrNative& Instance();
    // Tests start every case with a fresh core.
    static void ResetForTests();

    using OnInit = std::function<void(const std::optional<std::string>& error)>;
    using OnProgress = std::function<void(float)>;

    void BeginInit(std::string _remoteURL, OnInit onInit, std::vector<std::string> groups, int _taskMaxCount);
    void InitRemote(OnInit onInit, std::vector<std::string> groups);
    void Update();

    // `expect`: for a download, the size and hash the file must have to be kept.
    void Load(const std::string& url, const std::string& path, const std::string& tag,
              DownTask::OnLoad onLoad, OnProgress onProgress, bool remote,
              DownloadTaskHandler::Expect expect = {}, uint64_t maxBytes = 0);
    void LoadFromRemote(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad,
                        OnProgress onProgress, bool download, DownloadTaskHandler::Expect expect = {});
    // A version list or group manifest from the server, refused as it arrives once it runs past
    // kMaxManifestBytes (a real one is a few KB; a server claiming gigabytes gets none of our memory).
    static constexpr uint64_t kMaxManifestBytes = uint64_t(4) << 20;
    void LoadManifestFromRemote(const std::string& path, DownTask::OnLoad onLoad);
    void LoadFromStreamingAssets(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad);
    void LoadFromStreamingAssetsCache(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad);

    void LoadAssetTextAsync(const std::string& group, const std::string& path, const std::string& tag,
                            GunResInfo::OnText onLoad, OnProgress onProgress);
    void LoadAssetByteAsync(const std::string& group, const std::string& path, const std::string& tag,
                            GunResInfo::OnBytes onLoad, OnProgress onProgress);
    void LoadAssetAudioAsync(const std::string& group, const std::string& path, const std::string& tag,
                             GunResInfo::OnAudio onLoad, OnProgress onProgress);
    void Download(const std::string& group, const std::string& path, GunResInfo::OnDown onDown,
                  OnProgress onProgress);

    // The server's manifest of a group (name -> hash and size), fetched the first time a file of
    // the group is needed from the cache or the server, then kept for the run. After a failed
    // fetch a download (`required`) tries again; a look for a newer copy of a cached file does not
    // wait on a server that just failed and answers with that failure at once. `then` runs once,
    // with the group or with the reason.
    using OnServerGroup =
        std::function<void(const RemoteVersion::Group* group, const std::optional<std::string>& error)>;
    void NeedServerGroup(const std::string& group, OnServerGroup then, bool required = true);
    // A cached file that failed to read, decipher, parse or decode: dropped from the manifest so
    // the next load fetches it again. Once per file and run (a second failure is final), and only
    // for downloaded files; false when it was not dropped.
    bool DropDamaged(const std::string& group, const std::string& path, const std::string& why);
    // "<what went wrong>: <url>", one wording per kind of failure (status, refused, unreachable,
    // TLS, timeout, cut, disk full, size or hash mismatch...).
    static std::string DescribeFailure(const engine::WebRequest& request);

    void LoadBytesFromCache(const std::string& path, const std::string& tag,
                            std::function<void(const std::vector<uint8_t>*, const std::string&)> onLoad);
    std::optional<std::vector<uint8_t>> LoadFromCacheDirect(const std::string& path) const;
    void SaveToCache(const std::string& path, const std::vector<uint8_t>& data) const;
    void WaitForTaskFinish(std::function<void()> finish);
    void ClearTask(const std::string& exclude);
    float GetProgress(const std::string& file) const;

    GunResInfo* GetResInfo(const std::string& group, const std::string& path) const;
    VerInfo* GetVerInfo(const std::string& group) const;
    bool CheckGroupExist(const std::string& group) const;
    bool CheckResInfoExist(const std::string& group, const std::string& path) const;
    bool CheckFileExist(const std::string& group, const std::string& path) const;
    bool CheckFileExistCache(const std::string& group, const std::string& path) const;
    std::vector<GunResInfo*> GetNeedDownloadRes(const std::vector<std::string>& groups) const;

    int taskCount() const { return static_cast<int>(task.size()); }
    int runnerCount() const { return static_cast<int>(runners.size()); }
    std::string ToString() const;

    std::deque<std::shared_ptr<DownTask>> task;
    std::list<std::unique_ptr<DownTaskRunner>> runners;
    std::list<std::unique_ptr<FrameTask>> frametask;
    std::map<std::string, std::shared_ptr<DownTask>> taskList;
    std::string localurl;
    std::string remoteurl;
    std::string cacheurl;
    std::string caFile;  // trusted for an https content server beside the system's anchors
    int taskMaxCount = 5;
    bool checkRemote = false;
    bool taskFinished = true;
    std::unique_ptr<LocalVersion> verLocal;
    std::unique_ptr<RemoteVersion> verRemote;
    TaskState taskState;
    std::vector<std::function<void()>> TaskFinish;

private:
    GunResmgrNative();
    bool DeliverFinished();
    void ReportProgress(DownTask& t, float p);
    // Makes an entry ready to read: a packaged file at once; a cached one once it is on disk at
    // its size and the server's manifest has no other copy of it (a newer one is downloaded
    // first, the cached one read when that fails); anything else downloaded. `ready(nullptr,
    // error)` when there is nothing to read.
    using OnReady = std::function<void(GunResInfo* entry, const std::optional<std::string>& error)>;
    void Prepare(const std::string& group, const std::string& path, OnProgress onProgress, OnReady ready);
    bool CachedFileIntact(const GunResInfo& entry) const;
    void DropCached(GunResInfo& entry);

    struct ServerGroup {
        bool fetching = false, ready = false;
        std::optional<std::string> failure;  // of the last fetch
        RemoteVersion::Group files;
        std::vector<OnServerGroup> waiters;
    };
    std::map<std::string, ServerGroup> serverGroups_;
    std::set<std::string> repaired_;  // group/name fetched again this run after a damaged read
};
