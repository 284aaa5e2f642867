/*
 * Binds the reward's table columns to its members and picks single elements out of its
 * "|"-separated lists.
 */
#include "game/table/KeyRewardData.h"

#include "game/table/TableUtil.h"

const TableFields<KeyRewardData>& KeyRewardData::Fields() {
    static const TableFields<KeyRewardData> fields = {
        {"id", &KeyRewardData::id},     {"rate", &KeyRewardData::rate},   {"rate_0", &KeyRewardData::rate_0},
        {"type", &KeyRewardData::type}, {"value", &KeyRewardData::value},
    };
    return fields;
}

std::string KeyRewardData::GetWeight(int index) const {
    return TableUtil::Element(rate, '|', index);
}
std::string KeyRewardData::GetType(int index) const {
    return TableUtil::Element(type, '|', index);
}
// The record's own id is the position, counted from 0: id 2 with "5|10|20" gives "20".
std::string KeyRewardData::GetValue() const {
    return TableUtil::Element(value, '|', id);
}
