// One raw row of a note file ("Index", "type", "time", "x", "p"), read by the JSON list loader
// through its column table. A plain record; any thread.
#pragma once
#include <cstdint>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class NodeTableData : public ITableItem {
public:
    int32_t Index = 0;
    int32_t type = 0;
    float time = 0;
    float x = 0;
    float p = 0;  // the end of a hold for Long rows; ignored for the others

    int32_t Key() const override { return Index; }
    static const TableFields<NodeTableData>& Fields();
};
