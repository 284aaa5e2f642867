/*
 * Maps the "day" and "value" columns onto a milestone row and picks that row's own day out of its
 * reward list.
 */
#include "game/table/AccrualLoginRewardData.h"

#include "game/table/TableUtil.h"

const TableFields<AccrualLoginRewardData>& AccrualLoginRewardData::Fields() {
    static const TableFields<AccrualLoginRewardData> fields = {
        {"day", &AccrualLoginRewardData::day},
        {"value", &AccrualLoginRewardData::value},
    };
    return fields;
}

std::string AccrualLoginRewardData::GetValue() const {
    return TableUtil::Element(value, '|', day);
}
