// One muzzle-fire skin; 7001 is the one every player has.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class GunFireData : public ITableItem {
public:
    int32_t id = 0;
    std::string fireColor;
    float sizeBuff = 0.0f;

    int32_t Key() const override { return id; }
    static const TableFields<GunFireData>& Fields();
};
