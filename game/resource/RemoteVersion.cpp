/*
 * Fetches the server's version list and the manifests of requested groups that are newer there,
 * then merges them into a LocalVersion. `BeginInit` leads to `OnList`, which starts the group
 * requests, and each `OnGroup` lowers `pending_` until the last one runs the callback. A failing
 * list is passed on as an error, while a failing group manifest is only logged and the others go
 * on. `MergeInto` is a separate step for after the callback, since it reads the `groups` filled by
 * then. `local` is held by reference until the list arrives, so it must live that long.
 */
#include "game/resource/RemoteVersion.h"

#include "engine/net/WebRequest.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/LocalVersion.h"
#include "game/resource/ManifestFormat.h"

namespace {
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

void RemoteVersion::BeginInit(OnLoad onload, std::vector<std::string> _groups, const LocalVersion& local) {
    onload_ = std::move(onload);
    groups_ = std::move(_groups);
    GunResmgrNative::Instance().LoadManifestFromRemote(
        GunConsts::FILE_VERSION(),
        [this, &local](engine::WebRequest* r, const std::string&) { OnList(r, local); });
}

void RemoteVersion::OnList(engine::WebRequest* request, const LocalVersion& local) {
    // Used for outcomes settled by the list alone; once a group manifest has been requested,
    // `OnGroup` makes the call instead.
    auto finish = [this](std::optional<std::string> e) {
        if (auto cb = std::move(onload_)) cb(e);
    };
    if (!request->error().empty()) {
        GunGameLog::Error("(ver)version list unavailable, " + GunResmgrNative::DescribeFailure(*request));
        return finish(request->error());
    }
    if (request->data().empty()) return finish(std::string("fecth url failure"));
    auto list = manifest::ParseVersionList(AsText(request->data()));
    if (!list) return finish("unreadable version list: " + request->url());
    ver = list->ver;
    for (const auto& g : list->groups) {
        Group& group = groups[g.name];
        group.group = g.name;
        group.hash = g.hash;
        group.filecount = g.count;
        // The list's version applies until the group's own manifest is read and brings its own
        // number.
        group.ver = list->ver;
    }
    for (const auto& name : groups_) {
        auto it = groups.find(name);
        if (it == groups.end()) {
            GunGameLog::Warn("(ver)指定的group:" + name + " 在资源服务器上不存在");
            continue;
        }
        const VerInfo* mine = local.Find(name);
        // With the list at 8, a group at 7 or missing locally is fetched; one already at 8 or 9 is
        // not, which saves the download.
        if (!mine || ver > mine->listverid) {
            ++pending_;
            GunResmgrNative::Instance().LoadManifestFromRemote(
                name + ".ver.txt",
                [this, name](engine::WebRequest* r, const std::string&) { OnGroup(r, name); });
        } else {
            GunGameLog::Info("(ver)group未改变:" + name);
        }
    }
    if (pending_ == 0) finish(std::nullopt);
}

void RemoteVersion::OnGroup(engine::WebRequest* request, const std::string& name) {
    if (!request->error().empty()) {
        GunGameLog::Warn("下载" + request->url() + "错误");
    } else {
        GunGameLog::Info("Remote Version 匹配:" + name);
        Group& group = groups[name];
        const int listed = group.filecount;
        if (auto parsed = manifest::ParseGroupManifest(AsText(request->data()), false)) {
            for (const auto& bad : parsed->refused)
                GunGameLog::Warn("(ver)unsafe file name refused: " + name + "/" + bad);
            if (parsed->ver != ver) GunGameLog::Info("[GunResourceManager] Remote Ver 不匹配:" + name);
            group.ver = parsed->ver;
            group.filecount = parsed->fileCount;
            for (const auto& f : parsed->files) {
                // A name listed twice keeps its first place in `order` and takes the later hash
                // and size, so `MergeInto` handles it once.
                if (!group.files.count(f.name)) group.order.push_back(f.name);
                group.files[f.name] = {f.name, f.hash, f.size};
            }
            if (group.filecount != static_cast<int>(parsed->files.size()))
                GunGameLog::Info("[GunResourceManager] Remote FileCount 不匹配:" + name);
        } else {
            group.filecount = listed;
            GunGameLog::Warn("下载" + request->url() + "错误");
        }
    }
    if (--pending_ > 0) return;
    if (auto cb = std::move(onload_)) cb(std::nullopt);
}

std::pair<int, int> RemoteVersion::MergeInto(LocalVersion& local,
                                             const std::vector<std::string>& requested) const {
    local.ver = ver;
    int added = 0, updated = 0;
    for (const auto& name : requested) {
        auto remote = groups.find(name);
        VerInfo* mine = local.Find(name);
        if (!mine && remote == groups.end()) {
            GunGameLog::Warn("group:" + name + " 在服务器和本地均不存在");
            continue;
        }
        if (remote == groups.end()) continue;
        if (!mine) {
            auto info = std::make_shared<VerInfo>();
            info->group = name;
            local.groups[name] = info;
            // The map now shares ownership, so the raw pointer stays good after `info` goes out of
            // scope.
            mine = info.get();
        }
        const Group& g = remote->second;
        GunGameLog::Info("[GunResourceManager] Local version > Remote version " + name + " " +
                         std::to_string(mine->listverid) + " remote " + std::to_string(g.ver) + " count " +
                         std::to_string(g.files.size()));
        // Only an older server copy is turned away: 5 against a local 6 leaves the group as it is,
        // while equal versions go on.
        if (g.ver < mine->listverid) {
            GunGameLog::Info("(GunResmgrNative) Local version > Remote version " + name);
            continue;
        }
        mine->grouphash = g.hash;
        mine->listverid = g.ver;
        // `files` is sorted by name, so `order` is followed instead to append new files in the
        // order the server listed them.
        for (const auto& fname : g.order) {
            const FileInfo& f = g.files.at(fname);
            if (GunResInfo* have = mine->listfiles.Find(f.name)) {
                if (have->hash != f.hash || have->size != f.length) {
                    have->needupdate = true;
                    ++updated;
                    GunGameLog::Info("[Version] update:" + f.name);
                }
            } else {
                auto info = std::make_shared<GunResInfo>(name, f.name, f.hash, f.length);
                info->state = ResState_UseRemote;
                info->needupdate = true;
                mine->listfiles.Add(std::move(info));
                // `ToText` writes this count into the manifest's first line, so it has to grow
                // with each file appended.
                ++mine->groupfilecount;
                ++added;
                GunGameLog::Info("[Version] add:" + f.name);
            }
        }
    }
    GunGameLog::Info("[GunResourceManager]Remote Addcount:" + std::to_string(added) +
                     ", Updatecount:" + std::to_string(updated));
    // Runs even when no file was added or updated, since the version and group hashes may have
    // changed above.
    local.Save(requested);
    return {added, updated};
}
