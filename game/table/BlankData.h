// One slot of the 12-slot merge board: its lock rule and the gun level it starts with.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class BlankData : public ITableItem {
public:
    int32_t index = 0;
    std::string type;
    int32_t defaultLv = 0;

    int32_t Key() const override { return index; }
    static const TableFields<BlankData>& Fields();
};
