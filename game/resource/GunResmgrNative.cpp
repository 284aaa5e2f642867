/*
 * Loads content files by group and path, mending or fetching cached copies on the way. The
 * LoadAsset methods call Prepare, which settles whether an entry can be read as it is or must be
 * downloaded, then read it and fetch it again if a cached copy proves unusable. Their reads,
 * downloads and manifest fetches share one queue and one table keyed by URL. Update starts queued
 * tasks and delivers finished ones, so it must keep being called for answers to arrive. BeginInit
 * comes first, since it sets the remote URL and the local manifest.
 */
#include "game/resource/GunResmgrNative.h"

#include <filesystem>

#include "engine/core/Clock.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/BuildSettings.h"
#include "engine/text/Format.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/resource/DownloadTaskHandler.h"
#include "game/resource/FileUtility.h"
#include "game/resource/ManifestFormat.h"

namespace {
std::unique_ptr<GunResmgrNative>& Slot() {
    static std::unique_ptr<GunResmgrNative> instance;
    return instance;
}
// Thumbnail files that Windows leaves in image folders can be listed in a manifest by accident;
// GetNeedDownloadRes leaves them out.
bool IsThumbs(const std::string& name) {
    return name.ends_with("Thumbs.db") || name.ends_with("thumbs.db");
}
}  // namespace

// Created on first use. The constructor reads the FileUtility roots and the build settings once,
// so both must be set before the first call.
GunResmgrNative& GunResmgrNative::Instance() {
    if (!Slot()) Slot().reset(new GunResmgrNative());
    return *Slot();
}

void GunResmgrNative::ResetForTests() {
    Slot().reset();
    // Flushed after the instance is gone, so that writes it asked for have landed before the next
    // test looks at the disk.
    FileUtility::FlushBackgroundWrites();
}

GunResmgrNative::GunResmgrNative() {
    localurl = "file://" + FileUtility::GetStreamingAssetsFilePath("");
    cacheurl =
        (std::filesystem::path(FileUtility::GetPersistentPath()) / "vercache").lexically_normal().string();
    if (engine::BuildSettings::HasCurrent()) caFile = engine::BuildSettings::Current().contentCaFile;
}

void GunResmgrNative::BeginInit(std::string _remoteURL, OnInit onInit, std::vector<std::string> groups,
                                int _taskMaxCount) {
    remoteurl = std::move(_remoteURL);
    taskMaxCount = _taskMaxCount;
    // Replaces any earlier local manifest, so pointers got from GetVerInfo or GetResInfo before
    // this call must not be kept.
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
    // The merge needs a target even when BeginInit has not run, so an empty local manifest stands
    // in.
    if (!verLocal) verLocal = std::make_unique<LocalVersion>();
    verRemote->BeginInit(
        [this, onInit = std::move(onInit), groups](const std::optional<std::string>& error) {
            // A failed fetch leaves the local manifest as it was; the caller still hears of the
            // error.
            if (!error) verRemote->MergeInto(*verLocal, groups);
            if (onInit) onInit(error);
        },
        groups, *verLocal);
}

// Queues a transfer; nothing starts until Update finds a free runner. When the URL is already
// queued or running, that task keeps its own expect, maxBytes and tag, and only the callbacks
// change.
void GunResmgrNative::Load(const std::string& url, const std::string& path, const std::string& tag,
                           DownTask::OnLoad onLoad, OnProgress onProgress, bool remote,
                           DownloadTaskHandler::Expect expect, uint64_t maxBytes) {
    if (auto it = taskList.find(url); it != taskList.end()) {
        // One transfer per URL: the latest requester takes over the callbacks.
        it->second->onload = std::move(onLoad);
        it->second->onProgress = std::move(onProgress);
        return;
    }
    auto t = std::make_shared<DownTask>(url, path, tag, remote, std::move(onLoad), std::move(onProgress));
    t->expect = std::move(expect);
    t->maxBytes = maxBytes;
    // The table and the queue share the task. The table entry stays while the transfer runs, which
    // is how a second request for the URL finds it.
    taskList[url] = t;
    task.push_back(std::move(t));
    ++taskState.taskcount;
}

void GunResmgrNative::LoadFromRemote(const std::string& path, const std::string& tag, DownTask::OnLoad onLoad,
                                     OnProgress onProgress, bool download,
                                     DownloadTaskHandler::Expect expect) {
    std::string clean = path;
    // Collapses repeated slashes so that one file has one URL, and so one entry in taskList. The
    // search restarts after each change: "a///b" becomes "a//b", then "a/b". Only the path is
    // treated, so the scheme's own "//" in remoteurl is untouched.
    for (size_t p; (p = clean.find("//")) != std::string::npos;) clean.replace(p, 2, "/");
    Load(engine::text::Format(remoteurl, clean), clean, tag, std::move(onLoad), std::move(onProgress),
         download, std::move(expect));
}

// Not a download task: the caller reads the manifest from the request's data in memory, with
// kMaxManifestBytes as the limit passed along.
void GunResmgrNative::LoadManifestFromRemote(const std::string& path, DownTask::OnLoad onLoad) {
    Load(engine::text::Format(remoteurl, path), path, "", std::move(onLoad), nullptr, false, {},
         kMaxManifestBytes);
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

// Advances every runner once and hands finished requests to their callbacks. Returns whether a
// request that ended as Done was delivered; one that gave up does not count, so it does not hold
// others back.
bool GunResmgrNative::DeliverFinished() {
    bool delivered = false;
    for (auto it = runners.begin(); it != runners.end();) {
        DownTaskRunner& runner = **it;
        DownTask& t = *runner.task;
        // A finished request waits for a frame that has not yet delivered one.
        const DownTaskRunner::Step step =
            delivered && runner.www->isDone() ? DownTaskRunner::Step::Running : runner.Update();
        engine::WebRequest* www = runner.www.get();
        if (step == DownTaskRunner::Step::Done) {
            float progress = 0;
            if (!www->error().empty()) {
                // HTTP 416 means the requested range does not fit the file on the server, so the
                // partial file is useless for resuming and is cleared.
                if (www->failure() == engine::NetFailure::HttpStatus && www->responseCode() == 416)
                    runner.CleanTemp();
                runner.Abort();
            } else {
                progress = www->downloadProgress();
            }
            ReportProgress(t, progress);
            // Removed before the callback runs, so a callback that asks for the same URL again
            // queues a new transfer instead of joining this finished one.
            taskList.erase(t.url);
            ++taskState.downloadcount;
            // Keeps the runner alive past the erase, because t and the request passed to
            // OnLoadDone belong to it. The erase comes before the callback so that it no longer
            // takes up a slot.
            auto owned = std::move(*it);
            it = runners.erase(it);
            t.OnLoadDone(owned->www.get());
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载完成 {0} : {1}", t.url, progress);
            delivered = true;
            continue;
        }
        if (step == DownTaskRunner::Step::GaveUp) {
            const float p = www->downloadProgress();
            taskList.erase(t.url);
            // Counts ended tasks, failed ones included, so that the number can catch up with
            // taskcount.
            ++taskState.downloadcount;
            ReportProgress(t, p);
            auto owned = std::move(*it);
            it = runners.erase(it);
            t.OnLoadDone(owned->www.get());
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载超过三次结束 {0} : {1}", t.path, p);
            continue;
        }
        if (t.HasProgress()) {
            // A finished request that is waiting its turn repeats its last reported progress
            // instead of reading the request again.
            const float p = www->isDone() ? t.progress : www->downloadProgress();
            ReportProgress(t, p);
            if (t.download) GunGameLog::Debug("(GunGameLog)=> 下载链接进度 {0} : {1}", t.path, p);
        }
        ++it;
    }
    return delivered;
}

void GunResmgrNative::Update() {
    taskFinished = false;
    // With taskMaxCount 3 and two runners busy, one queued task starts in this call, oldest first.
    const int free = taskMaxCount - static_cast<int>(runners.size());
    for (int i = 0; i < free && !task.empty(); ++i) {
        auto t = std::move(task.front());
        task.pop_front();
        runners.push_back(std::make_unique<DownTaskRunner>(std::move(t), cacheurl, caFile));
    }
    DeliverFinished();
    // Tasks that report Nothing are passed over, and the first one that did some work ends the
    // loop, so file reads are spread over frames. The break also keeps the erased iterator from
    // being used.
    for (auto it = frametask.begin(); it != frametask.end(); ++it) {
        const auto state = (*it)->Update();
        if (state == FrameTask::FrameState::Nothing) continue;
        if (state == FrameTask::FrameState::Finish) {
            frametask.erase(it);
            ++taskState.downloadcount;
        }
        break;
    }
    // Frame tasks are not part of this test: waiting callbacks can run while cache reads are still
    // queued in frametask.
    if (task.empty() && runners.empty()) {
        taskFinished = true;
        if (!TaskFinish.empty()) {
            // Moved out first, so a callback that calls WaitForTaskFinish again is added to the
            // emptied list and waits for a later Update.
            auto callbacks = std::move(TaskFinish);
            TaskFinish.clear();
            for (auto& cb : callbacks) cb();
        }
    }
}

// Reads the whole file on the calling thread and finishes in one step. onload gets null for a
// missing file, and its pointer is good only during the call.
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
    // Prepare uses the group's VerInfo without testing it for null, so an unknown group has to be
    // turned away here.
    if (!CheckGroupExist(group)) {
        onLoad(nullptr, tag);
        return;
    }
    Prepare(group, path, std::move(onProgress),
            [this, group, path, tag, onLoad](GunResInfo* entry, const std::optional<std::string>&) {
                if (!entry) return onLoad(nullptr, tag);
                entry->BeginLoadTextAsset(
                    tag, [this, group, path, tag, onLoad](const std::string* text, const std::string& t) {
                        // DropDamaged returns true only when it has dropped a cached copy not yet
                        // retried, and the second pass through Prepare then downloads it. The
                        // retry reports no progress.
                        if (!text && DropDamaged(group, path, "unreadable"))
                            return LoadAssetTextAsync(group, path, tag, onLoad, nullptr);
                        onLoad(text, t);
                    });
            });
}

void GunResmgrNative::LoadAssetByteAsync(const std::string& group, const std::string& path,
                                         const std::string& tag, GunResInfo::OnBytes onLoad,
                                         OnProgress onProgress) {
    if (!CheckGroupExist(group)) {
        onLoad(nullptr, tag, std::string("不在本地Group中"));
        return;
    }
    Prepare(group, path, std::move(onProgress),
            [this, group, path, tag, onLoad](GunResInfo* entry, const std::optional<std::string>& error) {
                if (!entry) return onLoad(nullptr, tag, error);
                entry->BeginLoadAssetByte(tag, [this, group, path, tag, onLoad](
                                                   const std::vector<uint8_t>* data, const std::string& t,
                                                   const std::optional<std::string>& e) {
                    // Empty data counts as damage here, although BeginLoadAssetByte delivers it
                    // without an error.
                    if ((!data || data->empty()) && DropDamaged(group, path, e.value_or("empty")))
                        return LoadAssetByteAsync(group, path, tag, onLoad, nullptr);
                    onLoad(data, t, e);
                });
            });
}

// The tag argument is not used: callbacks get the path as their tag, on success and on failure.
void GunResmgrNative::LoadAssetAudioAsync(const std::string& group, const std::string& path,
                                          const std::string&, GunResInfo::OnAudio onLoad,
                                          OnProgress onProgress) {
    if (!CheckGroupExist(group)) {
        // Nothing to record a download in: the manifest never named this group.
        onLoad(nullptr, path, std::string("不在本地Group中"));
        return;
    }
    Prepare(group, path, std::move(onProgress),
            [this, group, path, onLoad](GunResInfo* entry, const std::optional<std::string>& error) {
                if (!entry) return onLoad(nullptr, path, error);
                entry->BeginLoadAssetAudio(
                    path, [this, group, path, onLoad](GunAudioDecoder::Clip clip, const std::string& tag,
                                                      const std::optional<std::string>& e) {
                        if (!clip && DropDamaged(group, path, e.value_or("does not decode")))
                            return LoadAssetAudioAsync(group, path, tag, onLoad, nullptr);
                        onLoad(std::move(clip), tag, e);
                    });
            });
}

// Makes the entry readable, then calls ready, possibly before returning. The group must exist.
// ready gets a null entry only when a file with no usable local copy could not be downloaded; a
// failed update of a cached copy still gives the entry and no error.
void GunResmgrNative::Prepare(const std::string& group, const std::string& path, OnProgress onProgress,
                              OnReady ready) {
    auto entry = GetVerInfo(group)->listfiles.Get(manifest::NormaliseName(path));
    // A missing or cut file is caught here by its size alone, before a read is started. The entry
    // then becomes remote and falls through to the download at the end.
    if (entry && entry->state == ResState_UseDownloaded && !CachedFileIntact(*entry)) {
        GunGameLog::Warn("(Res) cached file missing or cut, fetching it again: " + group + "/" + entry->name);
        DropCached(*entry);
    }
    if (entry && (entry->state == ResState_UseLocal || entry->state == ResState_UseDownloaded)) {
        if (entry->state == ResState_UseLocal) {
            // Packaged with the game: nothing to compare it with.
            if (onProgress) onProgress(1.f);
            return ready(entry.get(), std::nullopt);
        }
        // A cached copy is read as it is unless the server now holds another one; that one is
        // fetched and verified first, and the cached copy stays in use if it cannot be.
        NeedServerGroup(
            group,
            [entry, onProgress, ready](const RemoteVersion::Group* server,
                                       const std::optional<std::string>&) {
                const RemoteVersion::FileInfo* listed = nullptr;
                if (server)
                    if (auto f = server->files.find(entry->name); f != server->files.end())
                        listed = &f->second;
                // A file the server does not list, or a manifest that could not be had, leaves the
                // cached copy in use. Either a different hash or a different length is enough to
                // fetch the new one.
                if (!listed || (listed->hash == entry->hash && listed->length == entry->size)) {
                    if (onProgress) onProgress(1.f);
                    return ready(entry.get(), std::nullopt);
                }
                GunGameLog::Info("[Version] update:" + entry->name);
                entry->Download(
                    [entry, ready](GunResInfo*, const std::optional<std::string>& error) {
                        if (error)
                            GunGameLog::Warn("(Res) keeping the cached copy of " + entry->group + "/" +
                                             entry->name);
                        ready(entry.get(), std::nullopt);
                    },
                    onProgress, true);
            },
            false);
        return;
    }
    // Reached for a name with no entry yet and for entries that are neither packaged nor
    // downloaded.
    Download(
        group, path,
        [ready](GunResInfo* info, const std::optional<std::string>& error) {
            ready(error ? nullptr : info, error);
        },
        std::move(onProgress));
}

bool GunResmgrNative::CachedFileIntact(const GunResInfo& entry) const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(cacheurl + "/" + entry.group + "/" + entry.name, ec);
    // A recorded size of 0 or less means the length is unknown, so the file only has to exist.
    // Content is not looked at here; that is left to the digest check when the file is read.
    return !ec && (entry.size <= 0 || size == static_cast<uintmax_t>(entry.size));
}

void GunResmgrNative::DropCached(GunResInfo& entry) {
    // Set before SaveGroup, so the saved manifest no longer claims a cached copy. The entry itself
    // stays in the group and can be downloaded again.
    entry.state = ResState_UseRemote;
    entry.needupdate = false;
    FileUtility::SafeDeleteFile(cacheurl + "/" + entry.group + "/" + entry.name);
    if (verLocal) verLocal->SaveGroup(entry.group);
}

bool GunResmgrNative::DropDamaged(const std::string& group, const std::string& path, const std::string& why) {
    GunResInfo* entry = GetResInfo(group, manifest::NormaliseName(path));
    // Only a downloaded copy can be mended by fetching it again; a packaged file that fails goes
    // straight to the caller as an error.
    if (!entry || entry->state != ResState_UseDownloaded) return false;
    // insert reports false for a file already retried. Without this, a file that stays unusable
    // after a fresh download would be dropped and fetched without end.
    if (!repaired_.insert(group + "/" + entry->name).second) return false;
    GunGameLog::Warn("(Res) cached file unusable (" + why + "), fetching it again: " + group + "/" +
                     entry->name);
    DropCached(*entry);
    return true;
}

// Gives the server's file list for a group, fetching it at most once at a time. A list that has
// arrived is kept and answers at once. A remembered failure also answers at once when required is
// false, so cached files need not wait for a server that did not respond; a required call tries
// again. Callers that come during a fetch join its waiters.
void GunResmgrNative::NeedServerGroup(const std::string& group, OnServerGroup then, bool required) {
    ServerGroup& g = serverGroups_[group];
    if (g.ready) return then(&g.files, std::nullopt);
    if (!required && g.failure && !g.fetching) return then(nullptr, g.failure);
    g.waiters.push_back(std::move(then));
    if (g.fetching) return;
    g.fetching = true;
    LoadManifestFromRemote(
        group + ".ver.txt", [this, group](engine::WebRequest* r, const std::string&) {
            ServerGroup& g = serverGroups_[group];
            g.fetching = false;
            // Cleared before the result is known, so an old failure does not outlive a successful
            // retry.
            g.failure.reset();
            std::optional<std::string> error;
            std::optional<manifest::GroupManifest> parsed;
            if (!r->error().empty())
                error = DescribeFailure(*r);
            else if (!(parsed = manifest::ParseGroupManifest(
                           std::string_view(reinterpret_cast<const char*>(r->data().data()),
                                            r->data().size()),
                           false)))
                error = "unreadable manifest: " + r->url();
            if (error) {
                g.failure = error;
                GunGameLog::Error("(Res) server manifest unavailable, " + *error);
            } else {
                // Refused names are logged and left out, and the rest of the manifest is still
                // used.
                for (const auto& bad : parsed->refused)
                    GunGameLog::Warn("(ver)unsafe file name refused: " + group + "/" + bad);
                g.ready = true;
                g.files.group = group;
                g.files.ver = parsed->ver;
                g.files.filecount = parsed->fileCount;
                for (const auto& f : parsed->files) g.files.files[f.name] = {f.name, f.hash, f.size};
            }
            // Taken out before they are called, because a waiter may ask for the group again and,
            // after a failure, start a new fetch that adds to g.waiters.
            auto waiters = std::move(g.waiters);
            g.waiters.clear();
            for (auto& w : waiters) w(g.ready ? &g.files : nullptr, error);
        });
}

// Words a failure for the log and the caller, ending with the URL. The download receiver's own
// description comes first when it has one; otherwise the text depends on the kind of network
// failure.
std::string GunResmgrNative::DescribeFailure(const engine::WebRequest& r) {
    std::string why;
    if (const auto* h = dynamic_cast<const DownloadTaskHandler*>(r.downloadHandler())) why = h->Describe();
    if (why.empty()) {
        switch (r.failure()) {
            case engine::NetFailure::HttpStatus:
                why = r.error();
                break;
            case engine::NetFailure::Timeout:
                // Our own watchdogs word their give-up themselves.
                why = r.endedByAbort() ? r.error() : "timed out (" + r.error() + ")";
                break;
            case engine::NetFailure::None:
                // A request can end without a network error and still have no saved file, so the
                // empty error text is replaced.
                why = r.error().empty() ? "no bytes arrived" : r.error();
                break;
            default:
                why = std::string(engine::NetFailureName(r.failure())) + " (" + r.error() + ")";
                break;
        }
    }
    return why + ": " + r.url();
}

void GunResmgrNative::Download(const std::string& group, const std::string& path, GunResInfo::OnDown onDown,
                               OnProgress onProgress) {
    VerInfo* info = GetVerInfo(group);
    if (!info) {
        if (onDown) onDown(nullptr, std::string("不在本地Group中"));
        return;
    }
    // The name becomes part of a path under the cache folder. It is checked before an entry is
    // made, so a refused name never enters the group's list.
    if (!manifest::IsSafeEntryName(path)) {
        GunGameLog::Warn("(ver)unsafe file name refused: " + group + "/" + path);
        if (onDown) onDown(nullptr, "unsafe file name: " + path);
        return;
    }
    auto entry = info->listfiles.Get(manifest::NormaliseName(path));
    if (!entry) {
        // Starts with no hash and size 0; a successful download fills in both. If the download
        // fails, the entry remains listed as remote and a later load tries again.
        entry = std::make_shared<GunResInfo>(group, path, "", 0);
        entry->state = ResState_UseRemote;
        info->listfiles.Add(entry);
        ++info->groupfilecount;
    }
    entry->Download(std::move(onDown), std::move(onProgress), true);
}

// Reads at once on the calling thread, without the queue and without comparing the bytes with the
// manifest.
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
    // The table entries must go with their tasks, or a later Load of the same URL would hand its
    // callbacks to a transfer that will never run.
    for (const auto& t : task) taskList.erase(t->url);
    task.clear();
    for (auto it = runners.begin(); it != runners.end();) {
        // Of the running transfers only downloads are stopped; package and cache reads already
        // started carry on. The tag argument plays no part.
        if ((*it)->task->download) {
            (*it)->Abort();
            taskList.erase((*it)->task->url);
            it = runners.erase(it);
        } else {
            ++it;
        }
    }
}

// The key is the full URL, as in taskList. A finished transfer has left the table and so reads as
// 0, the same as one never asked for.
float GunResmgrNative::GetProgress(const std::string& file) const {
    auto it = taskList.find(file);
    return it == taskList.end() ? 0.f : it->second->progress;
}

VerInfo* GunResmgrNative::GetVerInfo(const std::string& group) const {
    return verLocal ? verLocal->Find(group) : nullptr;
}

// Looks the path up as given, so the caller normalises it first, as DropDamaged does. The pointer
// belongs to the group's list.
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

// Answers from the manifest's state alone, without looking at the disk; CheckFileExistCache does
// the opposite.
bool GunResmgrNative::CheckFileExist(const std::string& group, const std::string& path) const {
    GunResInfo* info = GetResInfo(group, path);
    return info && info->state != ResState_UseRemote;
}

bool GunResmgrNative::CheckFileExistCache(const std::string& group, const std::string& path) const {
    std::error_code ec;
    return std::filesystem::exists(cacheurl + "/" + group + "/" + path, ec);
}

// Collects entries whose needupdate flag is set. An unknown group is logged and skipped, and the
// pointers stay owned by their groups.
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

// The task figure includes the running ones: two running and three queued show as running:2 and
// task:5.
std::string GunResmgrNative::ToString() const {
    return engine::text::Format("[GunResmgrNative loading status] running:{0} - task:{1} - frametask:{2}",
                                static_cast<int>(runners.size()),
                                static_cast<int>(runners.size() + task.size()),
                                static_cast<int>(frametask.size()));
}
