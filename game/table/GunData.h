// One gun level of the merge board: its price, gold and aiming-mark bonuses and skin.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class GunData : public ITableItem {
public:
    int32_t lv = 0;
    std::string cost;
    float coinBuff = 0.0f;
    float sizeBuff = 0.0f;
    std::string tocalCost;
    std::string skinId;
    int32_t color = 0;

    int32_t Key() const override { return lv; }
    static const TableFields<GunData>& Fields();
};
