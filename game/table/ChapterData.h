// One star milestone of a chapter and the reward ("type_amount") it pays.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class ChapterData : public ITableItem {
public:
    int32_t index = 0;
    int32_t chapter = 0;
    int32_t star = 0;
    std::string reward;

    int32_t Key() const override { return index; }
    static const TableFields<ChapterData>& Fields();
};
