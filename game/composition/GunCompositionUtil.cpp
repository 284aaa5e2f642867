/*
 * Keeps the guns of the merge board by slot and carries out the rules for buying, selling, moving,
 * swapping and merging them. The board is read from GunGameData on first use, and SetGun then
 * writes each change to both the map and the stored levels, so changes must go through it. Slots
 * count as empty when the map has no entry. The best level lives in GunGameData, with its table
 * row cached here for the bonuses and level locks that depend on it.
 */
#include "game/composition/GunCompositionUtil.h"

#include <algorithm>

#include "engine/core/StaticState.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/table/GunBlankTable.h"
#include "game/table/GunTable.h"
#include "game/table/TableUtil.h"

namespace {
// A fresh start of the game finds the run's merge flag as at start-up.
[[maybe_unused]] const bool kRunFlagReset =
    engine::OnStaticReset([] { GunCompositionUtil::IsGunCanComposition = false; });

struct Board {
    bool loaded = false;
    std::map<int, const GunData*> guns;
    const GunData* curGunData = nullptr;
    const GunData* nextGunData = nullptr;
};

// A static reset replaces the board with a fresh one, so loaded is false again and the next call
// rereads the stored levels. Stored -1 means an empty slot.
Board& State() {
    static Board board;
    [[maybe_unused]] static const bool registered = engine::OnStaticReset([] { board = Board{}; });
    if (!board.loaded) {
        board.loaded = true;
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
            const int lv = GunGameData::GetCompositionData(slot);
            if (lv == -1) continue;
            // A level with no table row gets no entry, so its slot reads as empty.
            if (const GunData* gun = GunTable::Instance()->GetGunData(lv)) board.guns[slot] = gun;
        }
    }
    return board;
}

void PlaySound(const std::string& name) {
    GunAudioScript::getAudioScript()->playSound(name, 1);
}
}  // namespace

const std::map<int, const GunData*>& GunCompositionUtil::gunDatas() {
    return State().guns;
}

const GunData* GunCompositionUtil::GetGun(int index) {
    const Board& board = State();
    auto it = board.guns.find(index);
    return it == board.guns.end() ? nullptr : it->second;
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
    if (!board.curGunData) RefreshCurGunData();
    // The record follows the stored best level, which also rises silently (leaving level 1) and
    // from outside the board (a reward); a record cached before that would hand out old bonuses.
    const int best = GunGameData::CurMaxGunLv();
    if (!board.curGunData || board.curGunData->lv != best)
        board.curGunData = GunTable::Instance()->GetGunData(best);
    return board.curGunData;
}

// Stops at the first gun above the best once a row is cached: with best 5 and guns of 6 and 7 in
// that slot order, one call stores 6 and returns true, the next stores 7. With no cached row it
// goes through the whole board and returns false.
bool GunCompositionUtil::RefreshCurGunData() {
    Board& board = State();
    for (const auto& [slot, gun] : board.guns) {
        // Read again for each gun, since an earlier pass may have raised it.
        const int best = GunGameData::CurMaxGunLv();
        if (best == 1) {
            // Level 1 is where everyone starts; leaving it is not a level-up worth announcing.
            if (gun->lv > 1) GunGameData::CurMaxGunLv(gun->lv);
        } else if (gun->lv > best) {
            GunGameData::CurMaxGunLv(gun->lv);
            AnalyticDataHelper::UserSet("user_lv", std::to_string(gun->lv));
            if (board.curGunData) {
                board.curGunData = GunTable::Instance()->GetGunData(gun->lv);
                return true;
            }
        }
    }
    return false;
}

// Fills the lowest open, empty slot and returns it, or -1 when there is none or no gun is given.
// Takes no gold; the caller charges after a slot is found.
int GunCompositionUtil::BuyGun(const GunData* data) {
    if (!data) return -1;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (GunGameData::GetGunItemUnlockType(slot) != static_cast<int>(eGunItemUnlockType::eOpen)) continue;
        if (GetGun(slot)) continue;
        SetGun(slot, data);
        return slot;
    }
    return -1;
}

int64_t GunCompositionUtil::DelGun(int slot) {
    const GunData* gun = GetGun(slot);
    if (!gun) return 0;
    // Integer division drops the odd coin: a cost of 125 sells for 62.
    const int64_t gold = ParseGold(gun->cost) / 2;
    AnalyticDataHelper::Track("gain_coin", {{"way", "sellGun"}, {"num", static_cast<long long>(gold)}});
    {
        GunGameData::Transaction sale;  // the gold and the emptied slot land together
        GunGameData::ChangeMyGold(gold);
        SetGun(slot, nullptr);
    }
    PlaySound("coin");
    return gold;
}

// Returns the gun now in the target after a move or merge, and null after a swap or when nothing
// changed. Lock states are not checked here; the layer's drop filters out locked targets first.
const GunData* GunCompositionUtil::CompositionGun(int target, int dragged) {
    const GunData* moving = GetGun(dragged);
    // Without the same-slot check a gun would merge with itself and gain a level for free.
    if (!moving || target == dragged) return nullptr;
    // Both slots change in one commit: a crash between them would lose a gun or copy one.
    GunGameData::Transaction move;
    const GunData* standing = GetGun(target);
    if (!standing) {
        SetGun(dragged, nullptr);
        SetGun(target, moving);
        return moving;
    }
    if (standing->lv != moving->lv) {
        SetGun(dragged, standing);
        SetGun(target, moving);
        RefreshCurGunData();
        return nullptr;
    }
    const GunData* next = GunTable::Instance()->GetGunData(moving->lv + 1);
    if (!next) return nullptr;  // two guns of the top level stay as they are
    AnalyticDataHelper::Track("megre_weapon", {{"lv", next->lv}});
    SetGun(dragged, nullptr);
    SetGun(target, next);
    State().nextGunData = next;
    PlaySound("gunLoading");
    // The stored best has not been raised for this merge yet, so a new record still compares as
    // higher.
    PlayUpVideo(next->lv, GunGameData::CurMaxGunLv());
    return next;
}

// A new best plays merge_5, equalling it merge_4, and three or more levels below merge_1: level 6
// against best 5 gives 6 - 5 + 4 = 5.
void GunCompositionUtil::PlayUpVideo(int lv, int curLv) {
    const int n = std::clamp(lv - curLv + 4, 1, 5);
    PlaySound(engine::text::Format("merge_{0}", n));
}

const GunData* GunCompositionUtil::nextGunData() {
    return State().nextGunData;
}

int64_t GunCompositionUtil::ParseGold(const std::string& text) {
    int64_t value = 0;
    return engine::text::TryParseInt64(text, value) ? value : 0;
}

void GunCompositionUtil::SeedDefaultGuns() {
    if (GunGameData::DefaultGunSet() != 0) return;
    for (const auto& [index, row] : GunBlankTable::Instance()->GetBlankDatas())
        SetGun(index, GunTable::Instance()->GetGunData(row->defaultLv));
    GunGameData::DefaultGunSet(1);
}

// A type of two parts joined by '_' is a level lock: with unlock level 8 the slot stays closed at
// best 7 and opens at 8. A missing row or any other form counts as open.
eGunItemUnlockType GunCompositionUtil::CheckUnlockState(int index) {
    const BlankData* row = GunBlankTable::Instance()->GetBlankData(index);
    if (!row || row->type == "0") return eGunItemUnlockType::eOpen;
    if (row->type == "1") return eGunItemUnlockType::eAdClose;
    if (TableUtil::Split(row->type, '_').size() != 2) return eGunItemUnlockType::eOpen;
    const GunData* best = GetCurMaxGunData();
    if (!best || best->lv < GunBlankTable::Instance()->GetUnlockLv(index)) return eGunItemUnlockType::eClose;
    return eGunItemUnlockType::eOpen;
}
