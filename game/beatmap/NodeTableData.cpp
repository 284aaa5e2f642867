/*
 * Binds each JSON column name to the member it fills, through one shared table built on first
 * call.
 */
#include "game/beatmap/NodeTableData.h"

const TableFields<NodeTableData>& NodeTableData::Fields() {
    static const TableFields<NodeTableData> fields = {
        {"Index", &NodeTableData::Index}, {"type", &NodeTableData::type}, {"time", &NodeTableData::time},
        {"x", &NodeTableData::x},         {"p", &NodeTableData::p},
    };
    return fields;
}
