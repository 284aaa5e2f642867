// The one thing every table record can say about itself: its integer key. Records are plain
// values held by their table for the life of the process. Main thread only.
#pragma once
#include <cstdint>

class ITableItem {
public:
    virtual ~ITableItem() = default;
    virtual int32_t Key() const = 0;
};
