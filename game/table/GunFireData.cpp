/*
 * Binds the muzzle-fire columns to fields by name; fireColor is kept as text.
 */
#include "game/table/GunFireData.h"

const TableFields<GunFireData>& GunFireData::Fields() {
    static const TableFields<GunFireData> fields = {
        {"id", &GunFireData::id},
        {"fireColor", &GunFireData::fireColor},
        {"sizeBuff", &GunFireData::sizeBuff},
    };
    return fields;
}
