// The tutorial-hint steps ("guideTableB"). A process-wide singleton created on first use; main
// thread only.
#pragma once
#include "game/table/GuideData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GuideTable : public GunTableManager<GuideData, GuideTable> {
public:
    static constexpr const char* kTableName = "guideTableB";

    GuideTable();
    const GuideData* GetGuideData(int id) const { return _guideDatas.Find(id); }
    const KeyedRows<GuideData>& GetGuideDatas() const { return _guideDatas; }

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<GuideData> _guideDatas;
};
