/*
 * Binds the columns of a login day to its fields and picks single entries out of its lists: the
 * type by the caller's index, the value by the row's own id.
 */
#include "game/table/DailyLoginRewardData.h"

#include "game/table/TableUtil.h"

const TableFields<DailyLoginRewardData>& DailyLoginRewardData::Fields() {
    static const TableFields<DailyLoginRewardData> fields = {
        {"id", &DailyLoginRewardData::id},
        {"type", &DailyLoginRewardData::type},
        {"value", &DailyLoginRewardData::value},
    };
    return fields;
}

std::string DailyLoginRewardData::GetType(int index) const {
    return TableUtil::Element(type, '|', index);
}
std::string DailyLoginRewardData::GetValue() const {
    return TableUtil::Element(value, '|', id);
}
