// One charm skin: its colour, gold multiplier and the language key of its description.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class CharmData : public ITableItem {
public:
    int32_t id = 0;
    int32_t color = 0;
    float coinBuff = 0.0f;
    std::string des;

    int32_t Key() const override { return id; }
    static const TableFields<CharmData>& Fields();
};
