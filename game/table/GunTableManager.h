// The base of every game table: parses its file once, on first use, into records held in file
// order with a key → index map (key 0 is never indexed; a later duplicate wins). `U` names the
// file through `U::kTableName`. The table is a Singleton<U> living for the process; main thread only.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "game/base/GunGameLog.h"
#include "game/base/Singleton.h"
#include "game/table/ITableManager.h"
#include "game/table/TableParser.h"

template <class T, class U>
class GunTableManager : public Singleton<U>, public ITableManager {
public:
    std::string TableName() const override { return std::string(U::kTableName); }
    const void* TableData() const override { return &mItemArray; }

    void Reload() {
        if (!Load(TableName())) GunGameLog::Error("Table paser err: " + TableName() + " is null.");
    }
    void Reload(const std::string& tableName) {
        if (!Load(tableName)) GunGameLog::Error("Table paser err: SongData_" + tableName + " is null.");
    }

    const T* GetItem(int key) const {
        auto it = mKeyItemMap.find(key);
        return it == mKeyItemMap.end() ? nullptr : &mItemArray[static_cast<size_t>(it->second)];
    }
    bool ContainsItem(int key) const { return mKeyItemMap.count(key) != 0; }
    const std::vector<T>& GetAllItem() const { return mItemArray; }
    int GetAllCount() const { return static_cast<int>(mItemArray.size()); }

protected:
    // The concrete table's members do not exist yet while this runs, so its lookups are left to
    // its own constructor (which calls OnItemsLoaded); only later reloads notify it from here.
    GunTableManager() {
        Reload();
        constructed_ = true;
    }

    // Concrete tables rebuild their own lookups here; they call it from their constructor too.
    virtual void OnItemsLoaded() {}

    std::vector<T> mItemArray;
    std::unordered_map<int32_t, int32_t> mKeyItemMap;

private:
    bool constructed_ = false;

    bool Load(const std::string& tableName) {
        auto items = TableParser::Parse<T>(tableName);
        // The map is rebuilt rather than added to: keys of the old records would point past the
        // new array or at the wrong rows.
        mKeyItemMap.clear();
        mItemArray = items ? std::move(*items) : std::vector<T>{};
        for (size_t i = 0; i < mItemArray.size(); ++i) {
            const int32_t key = mItemArray[i].Key();
            if (key != 0) mKeyItemMap[key] = static_cast<int32_t>(i);
        }
        if (constructed_) OnItemsLoaded();
        return items.has_value();
    }
};
