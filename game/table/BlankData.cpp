/*
 * Binds the board slot columns to fields by name, in one list built on the first call.
 */
#include "game/table/BlankData.h"

const TableFields<BlankData>& BlankData::Fields() {
    static const TableFields<BlankData> fields = {
        {"index", &BlankData::index},
        {"type", &BlankData::type},
        {"defaultLv", &BlankData::defaultLv},
    };
    return fields;
}
