// One key-chest reward with its per-draw weights (normal and first-opening columns).
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class KeyRewardData : public ITableItem {
public:
    int32_t id = 0;
    std::string rate;
    std::string rate_0;
    std::string type;
    std::string value;

    int32_t Key() const override { return id; }

    std::string GetWeight(int id) const;  // element `id` of `rate`
    std::string GetType(int id) const;    // element `id` of `type`
    std::string GetValue() const;         // element `id` of `value`
    static const TableFields<KeyRewardData>& Fields();
};
