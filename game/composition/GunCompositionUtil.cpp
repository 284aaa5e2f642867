#include "game/composition/GunCompositionUtil.h"

#include "game/data/GunGameData.h"
#include "game/table/GunTable.h"

namespace {
struct Board {
    bool loaded = false;
    std::map<int, const GunData*> guns;
    const GunData* curGunData = nullptr;
};

Board& State() {
    static Board board;
    if (!board.loaded) {
        board.loaded = true;
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
            const int lv = GunGameData::GetCompositionData(slot);
            if (lv == -1) continue;
            if (const GunData* gun = GunTable::Instance()->GetGunData(lv)) board.guns[slot] = gun;
        }
    }
    return board;
}
}  // namespace

const std::map<int, const GunData*>& GunCompositionUtil::gunDatas() {
    return State().guns;
}

void GunCompositionUtil::SetGun(int index, const GunData* gunData) {
    Board& board = State();
    if (gunData)
        board.guns[index] = gunData;
    else
        board.guns.erase(index);
    GunGameData::SetCompositionData(index, gunData ? gunData->lv : -1);
}

const GunData* GunCompositionUtil::GetCurMaxGunData() {
    Board& board = State();
    if (!board.curGunData) {
        RefreshCurGunData();
        board.curGunData = GunTable::Instance()->GetGunData(GunGameData::CurMaxGunLv());
    }
    return board.curGunData;
}

bool GunCompositionUtil::RefreshCurGunData() {
    Board& board = State();
    for (const auto& [slot, gun] : board.guns) {
        const int best = GunGameData::CurMaxGunLv();
        if (best == 1) {
            // Level 1 is where everyone starts; leaving it is not a level-up worth announcing.
            if (gun->lv > 1) GunGameData::CurMaxGunLv(gun->lv);
        } else if (gun->lv > best) {
            GunGameData::CurMaxGunLv(gun->lv);
            if (board.curGunData) {
                board.curGunData = GunTable::Instance()->GetGunData(gun->lv);
                return true;
            }
        }
    }
    return false;
}
