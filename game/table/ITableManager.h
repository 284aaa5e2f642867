// What any table answers without knowing its record type: the file it is read from and its
// records (a `const std::vector<T>*` behind the untyped pointer). Tables are process-wide
// singletons; main thread only.
#pragma once
#include <string>

class ITableManager {
public:
    virtual ~ITableManager() = default;
    virtual std::string TableName() const = 0;
    // The typed tables offer GetAllItem; this is the untyped view of the same array.
    virtual const void* TableData() const = 0;
};
