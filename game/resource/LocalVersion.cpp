/*
 * Builds the local manifest at boot and writes it back to the cache. `BeginInit` requests the
 * packaged version list, `OnVersionList` turns it into `groups` and requests the manifests of the
 * wanted groups it finds there, and `OnGroupManifest` fills in the files. `pending_` counts the
 * open manifest requests, and the last answer runs `MergeStored` and then `Finish`. The save
 * methods write what `groups` holds, so they belong after the init callback. The request callbacks
 * hold a bare `this`, so the object has to outlive them.
 */
#include "game/resource/LocalVersion.h"

#include <filesystem>

#include "engine/crypto/Crypto.h"
#include "engine/net/WebRequest.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/ManifestFormat.h"

namespace {
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
std::string CacheDir() {
    return GunResmgrNative::Instance().cacheurl;
}
std::string ListFile() {
    return CacheDir() + "/vercache.ver.txt";
}
std::string GroupFile(const std::string& group) {
    return CacheDir() + "/" + group + ".ver.txt";
}
}  // namespace

// The pointer is borrowed from `groups` and is null for an unknown group. `MergeStored` swaps
// records, so a pointer taken before the merge must not be used after it.
VerInfo* LocalVersion::Find(const std::string& group) const {
    auto it = groups.find(group);
    return it == groups.end() ? nullptr : it->second.get();
}

void LocalVersion::BeginInit(std::function<void()> onInit, std::vector<std::string> _groups) {
    onInit_ = std::move(onInit);
    mGroups = std::move(_groups);
    GunResmgrNative::Instance().LoadFromStreamingAssets(
        GunConsts::FILE_VERSION(), "",
        [this](engine::WebRequest* r, const std::string&) { OnVersionList(r); });
}

void LocalVersion::OnVersionList(engine::WebRequest* request) {
    std::optional<manifest::VersionList> list;
    if (request->error().empty()) list = manifest::ParseVersionList(AsText(request->data()));
    if (list) {
        ver = list->ver;
        // Every group in the packaged list gets a record, but only those in `mGroups` have their
        // packaged files loaded; the rest start at version 0 with an empty file list.
        for (const auto& g : list->groups) {
            auto info = std::make_shared<VerInfo>();
            info->group = g.name;
            info->grouphash = g.hash;
            info->groupfilecount = g.count;
            groups[g.name] = info;
            listHashes_[g.name] = g.hash;
            listCounts_[g.name] = g.count;
        }
        for (const auto& group : mGroups) {
            if (!groups.count(group)) continue;
            ++pending_;
            GunResmgrNative::Instance().LoadFromStreamingAssets(
                group + ".ver.txt", "",
                [this, group](engine::WebRequest* r, const std::string&) { OnGroupManifest(r, group); });
        }
    } else if (request->error().empty()) {
        GunGameLog::Error("(ver)version list unreadable: " + request->url());
    }
    // With none of the requested groups packaged there is nothing to wait for.
    if (pending_ == 0) {
        GunGameLog::Info("(ver)InitEmbedVer LoadFinish.");
        MergeStored();
        Finish();
    }
}

void LocalVersion::OnGroupManifest(engine::WebRequest* request, const std::string& group) {
    if (request->error().empty()) {
        const auto& bytes = request->data();
        if (engine::Sha1Base64(bytes) != listHashes_[group]) GunGameLog::Info("(Ver)hash 不匹配:" + group);
        auto parsed = manifest::ParseGroupManifest(AsText(bytes), false);
        VerInfo& info = *groups[group];
        if (!parsed) {
            GunGameLog::Error("(ver)group manifest unreadable: " + group);
        } else {
            info.listverid = parsed->ver;
            if (parsed->ver != ver) GunGameLog::Info("版本不匹配:" + group);
            if (parsed->fileCount != listCounts_[group]) GunGameLog::Info("文件数量不匹配:" + group);
            for (const auto& name : parsed->refused)
                GunGameLog::Warn("(ver)unsafe file name refused: " + group + "/" + name);
            for (const auto& f : parsed->files)
                info.listfiles.Add(std::make_shared<GunResInfo>(group, f.name, f.hash, f.size));
        }
    }
    // Failed and unreadable manifests are counted down as well, otherwise one bad group would keep
    // the init callback from running. With three requests open, the first two answers leave 2 and
    // 1 and return here; the third goes on to the merge.
    if (--pending_ > 0) return;
    GunGameLog::Info("(ver)InitEmbedVer LoadFinish.");
    MergeStored();
    Finish();
}

void LocalVersion::MergeStored() {
    // Creating the directory can throw; catching here lets the caller go on to `Finish` with
    // whatever `groups` holds by then.
    try {
        std::filesystem::create_directories(CacheDir());
        bool complete = false;
        if (auto bytes = FileUtility::LoadFile(ListFile(), true)) {
            complete = true;
            for (auto line : manifest::SplitLines(AsText(*bytes))) {
                // This line only feeds the log; which copy wins is settled group by group below.
                if (line.starts_with("Ver:")) {
                    if (auto stored = manifest::ParseVersionList(line)) {
                        if (stored->ver < ver)
                            GunGameLog::Info("(ver)储存版本旧了,使用嵌入");
                        else if (stored->ver > ver)
                            GunGameLog::Info("(ver)储存版本新，覆盖嵌入");
                    }
                    continue;
                }
                const std::string name(line.substr(0, line.find('|')));
                auto embedded = groups.find(name);
                auto stored = std::make_shared<VerInfo>();
                stored->group = name;
                if (auto parsed = manifest::ParseVersionList(line); parsed && !parsed->groups.empty())
                    stored->grouphash = parsed->groups[0].hash;
                if (embedded == groups.end() || !stored->ReadLocal(GroupFile(name))) {
                    GunGameLog::Info("Group读取失败:" + name);
                    continue;
                }
                int added = 0;
                // The stored record wins for files both sides know, keeping their saved state, and
                // takes the rest from the package. If the package at version 5 lists a, b and c,
                // and the cache at version 4 has a and b with a count of 2, then c is appended,
                // the count becomes 3, `added` is 1, and the group is raised to version 5 and
                // saved again.
                for (const auto& f : embedded->second->listfiles) {
                    if (stored->listfiles.Contains(f->name)) continue;
                    stored->listfiles.Add(f);
                    ++stored->groupfilecount;
                    ++added;
                }
                // Copied before the swap below, which can free the packaged record that holds it.
                const int embeddedVer = embedded->second->listverid;
                GunGameLog::Info("(ver)覆盖Group: " + name + " local ver " +
                                 std::to_string(stored->listverid) + " " + std::to_string(embeddedVer));
                embedded->second = stored;
                if (added > 0 || stored->listverid < embeddedVer) {
                    stored->listverid = embeddedVer;
                    complete = false;
                    break;
                }
            }
        }
        // Nothing is written when the stored list was read and no group needed files or a newer
        // version from the package.
        if (!complete) {
            GunGameLog::Info("SaveLocalVer---" + CacheDir() + " " + ListFile());
            // Boot waits for this one: what it writes is what every later save builds on.
            FileUtility::FlushBackgroundWrites();
            Write(mGroups, false);
            GunGameLog::Info("(ver)SaveLocalVer 生成全部信息");
        }
    } catch (const std::exception& e) {
        GunGameLog::Error(std::string("ReadLocalVer---------------------Error") + e.what());
    }
}

void LocalVersion::Finish() {
    // The callback runs from a local, so it may call `BeginInit` again without overwriting the
    // function being executed.
    if (auto cb = std::move(onInit_)) cb();
}

void LocalVersion::Save() {
    Save(mGroups);
}

void LocalVersion::Save(const std::vector<std::string>& which) {
    Write(which, true);
}

void LocalVersion::Write(const std::vector<std::string>& which, bool background) {
    std::string text = "Ver:" + std::to_string(ver) + "\n";
    for (const auto& g : which)
        if (auto* info = Find(g))
            text += g + "|" + info->grouphash + "|" + std::to_string(info->groupfilecount) + "\n";
    // Group manifests first: a list never names a group whose stored manifest is older than it.
    for (const auto& g : which) {
        if (auto* info = Find(g)) {
            // The text is produced here even for background saves, so later changes to the records
            // on the main thread cannot alter a save already queued.
            if (background)
                FileUtility::ReplaceAllTextInBackground(GroupFile(g), info->ToText());
            else
                info->SaveLocal(GroupFile(g));
        }
    }
    if (background)
        FileUtility::ReplaceAllTextInBackground(ListFile(), std::move(text));
    else
        FileUtility::SafeReplaceAllText(ListFile(), text);
}

// Rewrites the group's own manifest and leaves the list file alone, which suits changes to single
// files; an unknown group is ignored.
void LocalVersion::SaveGroup(const std::string& group) {
    if (auto* info = Find(group)) FileUtility::ReplaceAllTextInBackground(GroupFile(group), info->ToText());
}
