/*
 * Binds the columns of a gun level to its fields by name; cost and tocalCost stay text, while the
 * level, bonuses and colour become numbers.
 */
#include "game/table/GunData.h"

const TableFields<GunData>& GunData::Fields() {
    static const TableFields<GunData> fields = {
        {"lv", &GunData::lv},
        {"cost", &GunData::cost},
        {"coinBuff", &GunData::coinBuff},
        {"sizeBuff", &GunData::sizeBuff},
        {"tocalCost", &GunData::tocalCost},
        {"skinId", &GunData::skinId},
        {"color", &GunData::color},
    };
    return fields;
}
