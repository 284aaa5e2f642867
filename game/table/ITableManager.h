// What any table answers without knowing its record type: the file it is read from and the
// number of records it holds. Tables are process-wide singletons; main thread only.
#pragma once
#include <string>

class ITableManager {
public:
    virtual ~ITableManager() = default;
    virtual std::string TableName() const = 0;
    // The records as the untyped view the table gives; the typed tables offer GetAllItem.
    virtual int TableDataCount() const = 0;
};
