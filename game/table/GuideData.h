// One step of a tutorial-hint sequence: its sequence and position, conditions and hint targets.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class GuideData : public ITableItem {
public:
    int32_t Id = 0;
    int32_t GuideArrayIndex = 0;
    int32_t GuideIndex = 0;
    std::string NextArrayIndex;
    int32_t LastArrayIndex = -1;
    int32_t IsRealEnd = 0;
    std::string ResetGuideData;
    std::string SetGuideData;
    std::string GuideCondition;
    std::string TriggerSid;

    int32_t Key() const override { return Id; }
    static const TableFields<GuideData>& Fields();
};
