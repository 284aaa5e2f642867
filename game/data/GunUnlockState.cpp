/*
 * Answers ownership questions by walking the fire, charm and song tables and asking the profile
 * about each row. Nothing is kept between calls, so an unlock written through GunGameData shows in
 * the next answer. Fires go through IsGunFireUnlocked and charms through CharmOwned, which keeps
 * the counts and the skin lists agreeing on what owned means.
 */
#include "game/data/GunUnlockState.h"

#include <algorithm>
#include <string>

#include "game/data/GunGameData.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/SkinData.h"

namespace {
bool CharmOwned(int id) {
    return GunGameData::GetCharmState(id) == 1;
}
}  // namespace

bool GunUnlockState::IsGunFireUnlocked(int id) {
    return id == GunFireTable::DefaultGunFireId || GunGameData::GetGunFireState(id) == 1;
}

// Later owned rows overwrite earlier ones, so table order decides and not the order of unlocking.
// Null only when the table holds no owned row.
const GunFireData* GunUnlockState::GetCurMaxGunFireData() {
    const GunFireData* last = nullptr;
    for (const auto& [id, row] : GunFireTable::Instance()->GetGunFireDatas())
        if (IsGunFireUnlocked(id)) last = row;
    return last;
}

const GunFireData* GunUnlockState::GetUnlockFireData() {
    for (const auto& [id, row] : GunFireTable::Instance()->GetGunFireDatas())
        if (id > GunFireTable::DefaultGunFireId && GunGameData::GetGunFireState(id) == 0) return row;
    return nullptr;
}

int GunUnlockState::GetGunFireUnlockCnt() {
    int n = 0;
    for (const auto& [id, row] : GunFireTable::Instance()->GetGunFireDatas())
        if (IsGunFireUnlocked(id)) ++n;
    return n;
}

// Appends without clearing, so the caller empties the list first if it wants only fires.
void GunUnlockState::GetGunFireSkinIdLst(std::vector<SkinData>& skinLst) {
    for (const auto& [id, row] : GunFireTable::Instance()->GetGunFireDatas()) {
        SkinData skin;
        skin.SkinType = eSkinType::eGunFire;
        skin.skinId = std::to_string(id);
        skin.IsUnlock = skin.IsTemporaryUnlock = IsGunFireUnlocked(id);
        skinLst.push_back(std::move(skin));
    }
}

const CharmData* GunUnlockState::GetUnlockCharmData(int showCnt) {
    int position = 0;
    for (const auto& [id, row] : GunCharmTable::Instance()->GetCharmDatas()) {
        if (CharmOwned(id)) continue;
        // The position advances on locked charms only, since owned ones are skipped above. With
        // the second of four charms owned, showCnt 1 gives the third row: the first takes position
        // 0, the third position 1. A negative or too large showCnt ends in null.
        if (position++ == showCnt) return row;
    }
    return nullptr;
}

int GunUnlockState::GetCharmUnlockCnt() {
    int n = 0;
    for (const auto& [id, row] : GunCharmTable::Instance()->GetCharmDatas())
        if (CharmOwned(id)) ++n;
    return n;
}

float GunUnlockState::GetCurMaxCoinBuff() {
    float best = 0;
    bool any = false;
    for (const auto& [id, row] : GunCharmTable::Instance()->GetCharmDatas()) {
        if (!CharmOwned(id)) continue;
        // Bonuses do not add up: owned charms of 0.1 and 0.3 give 0.3. The first owned value is
        // taken as it is, so the starting 0 never competes with it.
        best = any ? std::max(best, row->coinBuff) : row->coinBuff;
        any = true;
    }
    return best;
}

void GunUnlockState::GetCharmSkinIdLst(std::vector<SkinData>& skinLst) {
    for (const auto& [id, row] : GunCharmTable::Instance()->GetCharmDatas()) {
        SkinData skin;
        skin.SkinType = eSkinType::eCharm;
        skin.skinId = std::to_string(id);
        skin.color = row->color;
        skin.IsUnlock = skin.IsTemporaryUnlock = CharmOwned(id);
        skinLst.push_back(std::move(skin));
    }
}

const SongData* GunUnlockState::GetUnlockDataBySongId(int songId) {
    std::vector<const SongData*> rows;
    GunSongTable::Instance()->GetSongDatas(rows);
    for (const SongData* row : rows) {
        // The id is compared, not the position in the table. For songId 5 and rows 3, 5 (unlocked)
        // and 8, row 3 is passed over, 5 fails the lock test and 8 is returned.
        if (row->id < songId || row->id == GunSongTable::GuideSongId) continue;
        if (GunGameData::GetLocalSongData(row->id).isUnlock == 0) return row;
    }
    return nullptr;
}
