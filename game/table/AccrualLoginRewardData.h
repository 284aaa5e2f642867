// One cumulative-login milestone and its reward list.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class AccrualLoginRewardData : public ITableItem {
public:
    int32_t day = 0;
    std::string value;

    int32_t Key() const override { return day; }

    std::string GetValue() const;  // element `day` of `value`
    static const TableFields<AccrualLoginRewardData>& Fields();
};
