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

    void Load(const std::string& url, const std::string& path, const std::string& tag, DownTask::OnLoad onLoad,
              OnProgress onProgress, bool remote);
    void LoadFromRemote(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad,
                        OnProgress onProgress, bool download);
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
    // Wall-clock milliseconds of the previous step, for the stall watchdog; -1 before the first.
    int64_t lastStepMillis_ = -1;
};
