#include "game/resource/GunResmgrNative.h"

#include <filesystem>

#include "engine/core/Clock.h"
#include "engine/net/WebRequest.h"
#include "engine/text/Format.h"
#include "game/platform/GunGameLog.h"
#include "game/resource/DownloadTaskHandler.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunConsts.h"
#include "game/resource/ManifestFormat.h"

namespace {
std::unique_ptr<GunResmgrNative>& Slot() {
    static std::unique_ptr<GunResmgrNative> instance;
    return instance;
}
bool IsThumbs(const std::string& name) {
    return name.ends_with("Thumbs.db") || name.ends_with("thumbs.db");
}
}  // namespace

GunResmgrNative& GunResmgrNative::Instance() {
    if (!Slot()) Slot().reset(new GunResmgrNative());
    return *Slot();
}

void GunResmgrNative::ResetForTests() {
    Slot().reset();
}

GunResmgrNative::GunResmgrNative() {
    localurl = "file://" + FileUtility::GetStreamingAssetsFilePath("");
    cacheurl =
        (std::filesystem::path(FileUtility::GetPersistentPath()) / "vercache").lexically_normal().string();
}

void GunResmgrNative::BeginInit(std::string _remoteURL, OnInit onInit, std::vector<std::string> groups,
                                int _taskMaxCount) {
    remoteurl = std::move(_remoteURL);
    taskMaxCount = _taskMaxCount;
    verLocal = std::make_unique<LocalVersion>();
    verLocal->BeginInit(
        [onInit = std::move(onInit)] {
            GunGameLog::Info("(ver)onInitLocal");
            if (onInit) onInit(std::nullopt);
        },
        std::move(groups));
}

void GunResmgrNative::InitRemote(OnInit onInit, std::vector<std::string> groups) {
    GunGameLog::Info("(ver)initRemote");
    verRemote = std::make_unique<RemoteVersion>();
    if (!verLocal) verLocal = std::make_unique<LocalVersion>();
    verRemote->BeginInit(
        [this, onInit = std::move(onInit), groups](const std::optional<std::string>& error) {
            if (!error) verRemote->MergeInto(*verLocal, groups);
            if (onInit) onInit(error);
        },
        groups, *verLocal);
}

void GunResmgrNative::Load(const std::string& url, const std::string& path, const std::string& tag,
                           DownTask::OnLoad onLoad, OnProgress onProgress, bool remote) {
    if (auto it = taskList.find(url); it != taskList.end()) {
        // One transfer per URL: the latest requester takes over the callbacks.
        it->second->onload = std::move(onLoad);
        it->second->onProgress = std::move(onProgress);
        return;
    }
    auto t = std::make_shared<DownTask>(url, path, tag, remote, std::move(onLoad), std::move(onProgress));
    taskList[url] = t;
    task.push_back(std::move(t));
    ++taskState.taskcount;
}

void GunResmgrNative::LoadFromRemote(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad,
                                     OnProgress onProgress, bool download) {
    std::string clean = path;
    for (size_t p; (p = clean.find("//")) != std::string::npos;) clean.replace(p, 2, "/");
    Load(engine::text::Format(remoteurl, clean), clean, tag, std::move(onLoad), std::move(onProgress),
         download);
}

void GunResmgrNative::LoadFromStreamingAssets(const std::string& path, const std::string& tag,
                                              DownTask::OnLoad onLoad) {
    Load(localurl + "/" + path, path, tag, std::move(onLoad), nullptr, false);
}

void GunResmgrNative::LoadFromStreamingAssetsCache(const std::string& path, const std::string& tag,
                                                   DownTask::OnLoad onLoad) {
    Load("file://" + cacheurl + "/" + path, path, tag, std::move(onLoad), nullptr, false);
}

void GunResmgrNative::ReportProgress(DownTask& t, float p) {
    if (t.HasProgress()) t.OnProgress(p);
}

bool GunResmgrNative::DeliverFinished() {
    // The stall watchdog counts wall time: a headless run steps frames as fast as it can, and
    // five seconds of its frames pass before a busy machine has answered the first byte.
    const int64_t now = engine::Clock::UnixMillis();
    const float dt = lastStepMillis_ < 0 ? 0.f : static_cast<float>(now - lastStepMillis_) / 1000.f;
    lastStepMillis_ = now;
    for (auto it = runners.begin(); it != runners.end();) {
        DownTaskRunner& runner = **it;
        DownTask& t = *runner.task;
        engine::WebRequest* www = runner.www.get();
        if (www->isDone()) {
            float progress = 0;
            if (!www->error().empty()) {
                if (www->error().find("HTTP/1.1 416 Range") != std::string::npos) runner.CleanTemp();
                runner.Abort();
            } else {
                progress = www->downloadProgress();
            }
            ReportProgress(t, progress);
            taskList.erase(t.url);
            ++taskState.downloadcount;
            auto owned = std::move(*it);
            runners.erase(it);
            t.OnLoadDone(owned->www.get());
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载完成 {0} : {1}", t.url, progress);
            return true;
        }
        if (t.HasProgress()) {
            const float p = www->downloadProgress();
            ReportProgress(t, p);
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载链接进度 {0} : {1}", t.path, p);
        }
        if (runner.Update(dt)) {
            const float p = runner.www->downloadProgress();
            taskList.erase(t.url);
            ++taskState.downloadcount;
            ReportProgress(t, p);
            auto owned = std::move(*it);
            it = runners.erase(it);
            t.OnLoadDone(owned->www.get());
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载超过三次结束 {0} : {1}", t.path, p);
            continue;
        }
        ++it;
    }
    return false;
}

void GunResmgrNative::Update() {
    taskFinished = false;
    const int free = taskMaxCount - static_cast<int>(runners.size());
    for (int i = 0; i < free && !task.empty(); ++i) {
        auto t = std::move(task.front());
        task.pop_front();
        runners.push_back(std::make_unique<DownTaskRunner>(std::move(t), cacheurl));
    }
    DeliverFinished();
    for (auto it = frametask.begin(); it != frametask.end(); ++it) {
        const auto state = (*it)->Update();
        if (state == FrameTask::FrameState::Nothing) continue;
        if (state == FrameTask::FrameState::Finish) {
            frametask.erase(it);
            ++taskState.downloadcount;
        }
        break;
    }
    if (task.empty() && runners.empty()) {
        taskFinished = true;
        if (!TaskFinish.empty()) {
            auto callbacks = std::move(TaskFinish);
            TaskFinish.clear();
            for (auto& cb : callbacks) cb();
        }
    }
}

FrameTask::FrameState FrameTaskBytes::Update() {
    GunGameLog::Info("FrameTaskBytes Update: " + path);
    auto bytes = FileUtility::LoadFile(cacheurl + "/" + path, true);
    if (onload) onload(bytes ? &*bytes : nullptr, tag);
    return FrameState::Finish;
}

void GunResmgrNative::LoadBytesFromCache(
    const std::string& path, const std::string& tag,
    std::function<void(const std::vector<uint8_t>*, const std::string&)> onLoad) {
    auto t = std::make_unique<FrameTaskBytes>();
    t->path = path;
    t->tag = tag;
    t->cacheurl = cacheurl;
    t->onload = std::move(onLoad);
    frametask.push_back(std::move(t));
    ++taskState.taskcount;
}

void GunResmgrNative::LoadAssetTextAsync(const std::string& group, const std::string& path,
                                         const std::string& tag, GunResInfo::OnText onLoad,
                                         OnProgress onProgress) {
    if (!CheckGroupExist(group)) {
        onLoad(nullptr, tag);
        return;
    }
    if (CheckFileExist(group, path)) {
        GetVerInfo(group)->listfiles.Get(path)->BeginLoadTextAsset(tag, std::move(onLoad));
        if (onProgress) onProgress(1.f);
        return;
    }
    Download(
        group, path,
        [tag, onLoad](GunResInfo* info, const std::optional<std::string>& error) {
            if (error)
                onLoad(nullptr, tag);
            else
                info->BeginLoadTextAsset(tag, onLoad);
        },
        std::move(onProgress));
}

void GunResmgrNative::LoadAssetByteAsync(const std::string& group, const std::string& path,
                                         const std::string& tag, GunResInfo::OnBytes onLoad,
                                         OnProgress onProgress) {
    if (!CheckGroupExist(group)) {
        onLoad(nullptr, tag, std::string("不在本地Group中"));
        return;
    }
    if (CheckFileExist(group, path)) {
        GetVerInfo(group)->listfiles.Get(path)->BeginLoadAssetByte(tag, std::move(onLoad));
        if (onProgress) onProgress(1.f);
        return;
    }
    Download(
        group, path,
        [tag, onLoad](GunResInfo* info, const std::optional<std::string>& error) {
            if (error)
                onLoad(nullptr, tag, error);
            else
                info->BeginLoadAssetByte(tag, onLoad);
        },
        std::move(onProgress));
}

void GunResmgrNative::LoadAssetAudioAsync(const std::string& group, const std::string& path,
                                          const std::string&, GunResInfo::OnAudio onLoad,
                                          OnProgress onProgress) {
    if (CheckFileExist(group, path)) {
        GetVerInfo(group)->listfiles.Get(path)->BeginLoadAssetAudio(path, std::move(onLoad));
        if (onProgress) onProgress(1.f);
        return;
    }
    if (!CheckGroupExist(group)) {
        // Nothing to record a download in: the manifest never named this group.
        onLoad(nullptr, path, std::string("不在本地Group中"));
        return;
    }
    Download(
        group, path,
        [path, onLoad](GunResInfo* info, const std::optional<std::string>& error) {
            if (error)
                onLoad(nullptr, path, error);
            else
                info->BeginLoadAssetAudio(path, onLoad);
        },
        std::move(onProgress));
}

void GunResmgrNative::Download(const std::string& group, const std::string& path, GunResInfo::OnDown onDown,
                               OnProgress onProgress) {
    VerInfo* info = GetVerInfo(group);
    if (!info) {
        if (onDown) onDown(nullptr, std::string("不在本地Group中"));
        return;
    }
    if (!manifest::IsSafeEntryName(path)) {
        GunGameLog::Warn("(ver)unsafe file name refused: " + group + "/" + path);
        if (onDown) onDown(nullptr, "unsafe file name: " + path);
        return;
    }
    auto entry = info->listfiles.Get(manifest::NormaliseName(path));
    if (!entry) {
        entry = std::make_shared<GunResInfo>(group, path, "", 0);
        entry->state = ResState_UseRemote;
        info->listfiles.Add(entry);
        ++info->groupfilecount;
    }
    entry->Download(std::move(onDown), std::move(onProgress), true);
}

std::optional<std::vector<uint8_t>> GunResmgrNative::LoadFromCacheDirect(const std::string& path) const {
    return FileUtility::LoadFile(cacheurl + "/" + path, true);
}

void GunResmgrNative::SaveToCache(const std::string& path, const std::vector<uint8_t>& data) const {
    FileUtility::SafeWriteAllBytes(cacheurl + "/" + path, data);
}

void GunResmgrNative::WaitForTaskFinish(std::function<void()> finish) {
    TaskFinish.push_back(std::move(finish));
}

void GunResmgrNative::ClearTask(const std::string&) {
    for (const auto& t : task) taskList.erase(t->url);
    task.clear();
    for (auto it = runners.begin(); it != runners.end();) {
        if ((*it)->task->download) {
            (*it)->Abort();
            taskList.erase((*it)->task->url);
            it = runners.erase(it);
        } else {
            ++it;
        }
    }
}

float GunResmgrNative::GetProgress(const std::string& file) const {
    auto it = taskList.find(file);
    return it == taskList.end() ? 0.f : it->second->progress;
}

VerInfo* GunResmgrNative::GetVerInfo(const std::string& group) const {
    return verLocal ? verLocal->Find(group) : nullptr;
}

GunResInfo* GunResmgrNative::GetResInfo(const std::string& group, const std::string& path) const {
    VerInfo* info = GetVerInfo(group);
    return info ? info->listfiles.Find(path) : nullptr;
}

bool GunResmgrNative::CheckGroupExist(const std::string& group) const {
    return GetVerInfo(group) != nullptr;
}

bool GunResmgrNative::CheckResInfoExist(const std::string& group, const std::string& path) const {
    return GetResInfo(group, path) != nullptr;
}

bool GunResmgrNative::CheckFileExist(const std::string& group, const std::string& path) const {
    GunResInfo* info = GetResInfo(group, path);
    return info && info->state != ResState_UseRemote;
}

bool GunResmgrNative::CheckFileExistCache(const std::string& group, const std::string& path) const {
    std::error_code ec;
    return std::filesystem::exists(cacheurl + "/" + group + "/" + path, ec);
}

std::vector<GunResInfo*> GunResmgrNative::GetNeedDownloadRes(const std::vector<std::string>& groups) const {
    std::vector<GunResInfo*> out;
    for (const auto& g : groups) {
        VerInfo* info = GetVerInfo(g);
        if (!info) {
            GunGameLog::Warn("指定的Group:" + g + " 不存在于版本库中");
            continue;
        }
        for (const auto& f : info->listfiles)
            if (f->needupdate && !IsThumbs(f->FileName)) out.push_back(f.get());
    }
    return out;
}

std::string GunResmgrNative::ToString() const {
    return engine::text::Format("[GunResmgrNative loading status] running:{0} - task:{1} - frametask:{2}",
                                static_cast<int>(runners.size()),
                                static_cast<int>(runners.size() + task.size()),
                                static_cast<int>(frametask.size()));
}
