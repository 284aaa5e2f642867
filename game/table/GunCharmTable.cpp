/*
 * Joins the charm rows with the ownership state kept in GunGameData, which is read again on each
 * call, so nothing here needs refreshing when a charm is won. State 1 alone means owned; any other
 * value counts as locked.
 */
#include "game/table/GunCharmTable.h"

#include <algorithm>

#include "game/data/GunGameData.h"

namespace {
bool Owned(int id) {
    return GunGameData::GetCharmState(id) == 1;
}
}  // namespace

GunCharmTable::GunCharmTable() {
    OnItemsLoaded();
}

void GunCharmTable::OnItemsLoaded() {
    _charmDatas.Clear();
    for (const CharmData& row : mItemArray) _charmDatas.Set(row.id, &row);
}

// Only locked rows advance the position: with charms 1, 2 and 3 and only 2 owned, showCnt 1 gives
// charm 3. A negative position, or one past the last locked charm, gives null.
const CharmData* GunCharmTable::GetUnlockCharmData(int showCnt) const {
    int position = 0;
    for (const auto& [id, row] : _charmDatas) {
        if (Owned(id)) continue;
        if (position++ == showCnt) return row;
    }
    return nullptr;
}

float GunCharmTable::GetCurCharmCoinBuff(int id) const {
    const CharmData* row = _charmDatas.Find(id);
    return row ? row->coinBuff : 1.0f;
}

int GunCharmTable::GetUnlockCnt() const {
    int n = 0;
    for (const auto& [id, row] : _charmDatas)
        if (Owned(id)) ++n;
    return n;
}

float GunCharmTable::GetCurMaxCoinBuff() const {
    float best = 0;
    bool any = false;
    for (const auto& [id, row] : _charmDatas) {
        if (!Owned(id)) continue;
        // The first owned row replaces the starting 0 outright, so a bonus below 0 would not be
        // hidden by it.
        best = any ? std::max(best, row->coinBuff) : row->coinBuff;
        any = true;
    }
    return best;
}

// Appends without clearing, so what the caller's list already holds stays in front.
void GunCharmTable::GetSkinIdLst(std::vector<SkinData>& skinLst) const {
    for (const auto& [id, row] : _charmDatas) {
        SkinData skin;
        skin.SkinType = eSkinType::eCharm;
        skin.skinId = std::to_string(id);
        skin.color = row->color;
        skin.IsUnlock = skin.IsTemporaryUnlock = Owned(id);
        skinLst.push_back(std::move(skin));
    }
}
