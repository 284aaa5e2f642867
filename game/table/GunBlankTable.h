// The merge board's slot table ("blankTable"): each slot's lock rule and starting gun (the board
// itself, its seeding and a slot's lock state are GunCompositionUtil's). A process-wide singleton
// created on first use; main thread only.
#pragma once
#include "game/table/BlankData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GunBlankTable : public GunTableManager<BlankData, GunBlankTable> {
public:
    static constexpr const char* kTableName = "blankTable";

    GunBlankTable();
    const BlankData* GetBlankData(int index) const { return _blankDatas.Find(index); }
    const KeyedRows<BlankData>& GetBlankDatas() const { return _blankDatas; }
    // The gun level after the "_" of a level-locked slot's rule; 0 when the rule has none.
    int GetUnlockLv(int index) const;

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<BlankData> _blankDatas;
};
