/*
 * Pairs each charm column with the field it fills, in one list shared by all callers.
 */
#include "game/table/CharmData.h"

const TableFields<CharmData>& CharmData::Fields() {
    static const TableFields<CharmData> fields = {
        {"id", &CharmData::id},
        {"color", &CharmData::color},
        {"coinBuff", &CharmData::coinBuff},
        {"des", &CharmData::des},
    };
    return fields;
}
