// The merge board's slot table ("blankTable"): each slot's lock rule and starting gun. Building
// it the first time on an install seeds the board with the starting guns. A process-wide
// singleton created on first use; main thread only.
#pragma once
#include "game/composition/eGunItemUnlockType.h"
#include "game/table/BlankData.h"
#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"

class GunBlankTable : public GunTableManager<BlankData, GunBlankTable> {
public:
    static constexpr const char* kTableName = "blankTable";

    GunBlankTable();
    const BlankData* GetBlankData(int index) const { return _blankDatas.Find(index); }
    // The gun level after the "_" of a level-locked slot's rule; 0 when the rule has none.
    int GetUnlockLv(int index) const;
    eGunItemUnlockType CheckUnlockState(int index) const;

protected:
    void OnItemsLoaded() override;

private:
    void SeedDefaultGuns() const;
    KeyedRows<BlankData> _blankDatas;
};
