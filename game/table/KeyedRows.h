// A table's own lookup dictionary: key → record, iterated in the order keys were first seen (a
// later duplicate replaces the record in place), key 0 included. Points into the owning table's
// record array and is rebuilt with it. Main thread only.
#pragma once
#include <unordered_map>
#include <utility>
#include <vector>

template <class T>
class KeyedRows {
public:
    void Clear() {
        rows_.clear();
        index_.clear();
    }
    void Set(int key, const T* row) {
        auto [it, added] = index_.try_emplace(key, rows_.size());
        if (added)
            rows_.emplace_back(key, row);
        else
            rows_[it->second].second = row;
    }
    const T* Find(int key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : rows_[it->second].second;
    }
    bool Contains(int key) const { return index_.count(key) != 0; }
    int Count() const { return static_cast<int>(rows_.size()); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    std::vector<std::pair<int, const T*>> rows_;
    std::unordered_map<int, size_t> index_;
};
