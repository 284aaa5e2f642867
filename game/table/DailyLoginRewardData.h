// One day of the 7-day login cycle: reward types and values, "|"-separated lists.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class DailyLoginRewardData : public ITableItem {
public:
    int32_t id = 0;
    std::string type;
    std::string value;

    int32_t Key() const override { return id; }

    // Element `id` of `type` split at "|", "" when out of range.
    std::string GetType(int id) const;
    // Element `id` (the record's own key) of `value` split at "|".
    std::string GetValue() const;
    static const TableFields<DailyLoginRewardData>& Fields();
};
