/*
 * Keeps a group's files in listed order beside a name index, and turns the group into its stored
 * text and back. `ToText` supplies that text both to `SaveLocal` and to LocalVersion's background
 * saves. `ReadLocal` needs `group` set beforehand, since it goes into each file record.
 */
#include "game/resource/VerInfo.h"

#include "game/base/GunGameLog.h"
#include "game/resource/FileUtility.h"
#include "game/resource/ManifestFormat.h"

GunResInfo* VerInfo::Files::Find(const std::string& name) const {
    return Get(name).get();
}

std::shared_ptr<GunResInfo> VerInfo::Files::Get(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : items_[it->second];
}

void VerInfo::Files::Add(std::shared_ptr<GunResInfo> info) {
    auto it = index_.find(info->name);
    if (it != index_.end()) {
        items_[it->second] = std::move(info);
        return;
    }
    // The size before the push is the new item's position; the name must be read before `info` is
    // moved away.
    index_[info->name] = items_.size();
    items_.push_back(std::move(info));
}

std::string VerInfo::ToText() const {
    std::string out =
        "Ver:" + std::to_string(listverid) + "|FileCount:" + std::to_string(groupfilecount) + "\n";
    for (const auto& f : listfiles) out += f->ToString() + "\n";
    return out;
}

bool VerInfo::SaveLocal(const std::string& filename) const {
    return FileUtility::SafeReplaceAllText(filename, ToText());
}

bool VerInfo::ReadLocal(const std::string& filename) {
    auto bytes = FileUtility::LoadFile(filename, true);
    if (!bytes) return false;
    auto parsed = manifest::ParseGroupManifest(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), true);
    if (!parsed) return false;
    for (const auto& name : parsed->refused)
        GunGameLog::Warn("(ver)unsafe file name refused: " + group + "/" + name);
    if (parsed->files.empty()) return false;
    // Nothing is assigned until the checks above have passed, so a failed read leaves the record
    // unchanged.
    listverid = parsed->ver;
    groupfilecount = parsed->fileCount;
    for (const auto& f : parsed->files) {
        auto info = std::make_shared<GunResInfo>(group, f.name, f.hash, f.size);
        // One number holds state and flag: 18 gives state 2 with an update due, 2 gives the same
        // state without.
        info->state = static_cast<GunResState>(f.code % 16);
        info->needupdate = f.code > 15;
        listfiles.Add(std::move(info));
    }
    return true;
}
