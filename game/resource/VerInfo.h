// One content group of the local manifest: its hash, file count, list version and files in the
// order they were listed; reads and writes the stored form (the cache's "<group>.ver.txt").
// Owned (shared) by LocalVersion. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/resource/GunResInfo.h"

class VerInfo {
public:
    // Files by name, in insertion order.
    class Files {
    public:
        GunResInfo* Find(const std::string& name) const;
        std::shared_ptr<GunResInfo> Get(const std::string& name) const;
        bool Contains(const std::string& name) const { return index_.count(name) != 0; }
        // Replaces an entry of the same name in place.
        void Add(std::shared_ptr<GunResInfo> info);
        size_t size() const { return items_.size(); }
        bool empty() const { return items_.empty(); }
        auto begin() const { return items_.begin(); }
        auto end() const { return items_.end(); }

    private:
        std::vector<std::shared_ptr<GunResInfo>> items_;
        std::unordered_map<std::string, size_t> index_;
    };

    std::string group;
    std::string grouphash;
    int groupfilecount = 0;
    int listverid = 0;
    Files listfiles;

    std::string ToText() const;
    // Written atomically: a crash mid-save leaves the previous file whole.
    bool SaveLocal(const std::string& filename) const;
    // False when the file is missing or unreadable, a line is malformed, or it lists no files.
    bool ReadLocal(const std::string& filename);
};
