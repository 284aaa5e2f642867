/*
 * Keeps a choice in step between the panel, its carousel and the cells. ShowSkinLst picks one of
 * three cached lists, works out the skin in use, reloads the carousel and, 0.1 seconds later,
 * selects that skin's cell. SelectCell redraws the cells, and the selected one calls back into
 * SetChoice, which updates the buttons and the preview. Equip and a rewarded ad both act on that
 * stored choice and change nothing while it is empty.
 */
#include "game/skin/GameUISkinPanel.h"

#include "engine/anim/Ease.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/audio/GunAudioScript.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunProgressSeams.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/skin/GunGameUISkinCell.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunTable.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GameUISkinPanel);

void GameUISkinPanel::Awake() {
    scrollView = FindChild<engine::Carousel>("scrollView");
    btn_ad = FindChild<engine::Button>("tr_equipMask/btn_ad");
    btn_equip = FindChild<engine::Button>("tr_equipMask/btn_equip");
    btn_cancelSkin = FindChild<engine::Button>("btn_cancelSkin");
    btn_skinCancel = FindChild<engine::Button>("btn_skinCancel");
    obj_equiping = FindChild<engine::Transform>("tr_equipMask/obj_equiping")->gameObject();
    tr_equipMask = FindChild<engine::Transform>("tr_equipMask");
    scrollView->SetDataSource(this);
    // A swipe that snaps onto a cell selects it; a reload's own pick is not the player's.
    scrollView->onSelectedIndexChanged.AddListener([this](int index) {
        if (!_reloading) SelectCell(index);
    });
    btn_ad->onClick.AddListener([this] { GunProgressSeams::ShowRewardAd(AdType::Skin, this); });
    btn_equip->onClick.AddListener([this] { Equip(); });
    btn_cancelSkin->onClick.AddListener([this] {
        if (host) host->SkinBtnClick(_skinType);
    });
    btn_skinCancel->onClick.AddListener([this] {
        OnSkinCancelBtnClick();
        if (host) {
            host->SkinBtnClick(_skinType);
            host->StartGame();
        }
    });
    RefreshButtons();
}

std::vector<SkinData>& GameUISkinPanel::ListOf(eSkinType type) {
    switch (type) {
        case eSkinType::eGunFire:
            return _gunFireSkinLst;
        case eSkinType::eCharm:
            return _charmSkinLst;
        case eSkinType::eGun:
            break;
    }
    return _gunSkinLst;
}

std::string& GameUISkinPanel::InUseOf(eSkinType type) {
    switch (type) {
        case eSkinType::eGunFire:
            return _curGameGunFireSkinID;
        case eSkinType::eCharm:
            return _curGameCharmSkinID;
        case eSkinType::eGun:
            break;
    }
    return _curGameGunSkinID;
}

std::string GameUISkinPanel::EquippedOf(eSkinType type) const {
    switch (type) {
        case eSkinType::eGunFire:
            return GunGameData::GunFireSkinId();
        case eSkinType::eCharm:
            return GunGameData::CharmSkinId();
        case eSkinType::eGun:
            break;
    }
    return GunGameData::SkinId();
}

// Builds each kind's list on first use and keeps it, so an ad unlock marked in an entry is still
// there when the player switches kinds and comes back. A list that came out empty is asked for
// again next time.
void GameUISkinPanel::ShowSkinLst(eSkinType skinType) {
    _curChoiceSkinData.reset();
    _skinType = skinType;
    std::vector<SkinData>& list = ListOf(skinType);
    if (list.empty()) {
        switch (skinType) {
            case eSkinType::eGun: {
                const GunData* best = GunCompositionUtil::GetCurMaxGunData();
                GunTable::Instance()->GetSkinIdLst(best ? best->lv : 0, list);
                break;
            }
            case eSkinType::eGunFire:
                GunUnlockState::GetGunFireSkinIdLst(list);
                break;
            case eSkinType::eCharm:
                GunUnlockState::GetCharmSkinIdLst(list);
                break;
        }
    }
    std::string& inUse = InUseOf(skinType);
    // The pick made in this panel wins over the stored one, because Equip does not store a skin
    // that is only lent by an ad.
    curGameSkinID = inUse.empty() ? EquippedOf(skinType) : inUse;
    _skinLst = &list;

    // With skins A, B, C and C in use, start becomes 2. If the skin in use is not in the list,
    // start stays -1: the carousel opens at 0, but SelectCell rejects -1, so nothing is chosen and
    // the buttons stay hidden.
    int start = -1;
    if (curGameSkinID.empty()) {
        if (!list.empty()) start = 0;
    } else {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].skinId == curGameSkinID) start = static_cast<int>(i);
        }
    }
    Reload(std::max(start, 0));
    RefreshButtons();
    // A selection still waiting from an earlier call may hold an index meant for another list, so
    // it is dropped before a new one starts.
    if (_pendingSelect) StopRoutine(_pendingSelect);
    _pendingSelect = StartRoutine(SelectLater(start));
}

engine::Routine GameUISkinPanel::SelectLater(int index) {
    co_await engine::Seconds(0.1f);
    _pendingSelect = {};
    SelectCell(index);
}

// Clears the selection before the cells are redrawn, so no cell counts as selected and the redraw
// does not call SetChoice. The stored choice survives, and SelectCell will accept the same index
// again.
void GameUISkinPanel::Reload(int position) {
    _selectedIndex = -1;
    _reloading = true;
    scrollView->ReloadData(position);
    _reloading = false;
    RedrawCells();
}

int GameUISkinPanel::GetNumberOfCells(engine::Carousel& /*carousel*/) {
    return static_cast<int>(_skinLst->size());
}

void GameUISkinPanel::SetCellView(engine::Carousel& /*carousel*/, engine::GameObject* cell, int dataIndex) {
    cell->SetName("cell" + std::to_string(dataIndex));
    if (auto* view = cell->GetComponent<GunGameUISkinCell>())
        view->Init(this, dataIndex, (*_skinLst)[static_cast<size_t>(dataIndex)]);
}

void GameUISkinPanel::SelectCell(int index) {
    if (index < 0 || index >= static_cast<int>(_skinLst->size()) || index == _selectedIndex) return;
    // Stored before the scroll starts, so a change event for the same index ends at the check
    // above.
    _selectedIndex = index;
    RedrawCells();
    scrollView->ScrollToCell(index, 0.35f, engine::Ease::OutCubic);
}

void GameUISkinPanel::RedrawCells() {
    for (int i = 0; i < scrollView->cellCount(); ++i) {
        engine::GameObject* cell = scrollView->GetCell(i);
        auto* view = cell ? cell->GetComponent<GunGameUISkinCell>() : nullptr;
        if (!view) continue;
        // The cell keeps a copy of its entry; an ad unlock changes the list under it.
        view->Init(this, i, (*_skinLst)[static_cast<size_t>(i)]);
        view->Refresh(curGameSkinID, i == _selectedIndex);
    }
}

// Runs on each redraw of the selected cell, so an unchanged choice returns early and the preview
// is not sent again. The kind is compared too, since an id alone does not tell which list it came
// from.
void GameUISkinPanel::SetChoice(const SkinData& skinData) {
    if (_curChoiceSkinData && _curChoiceSkinData->skinId == skinData.skinId &&
        _curChoiceSkinData->SkinType == skinData.SkinType)
        return;
    _curChoiceSkinData = skinData;
    RefreshButtons();
    if (_firstInit && skinData.skinId == curGameSkinID) {
        _firstInit = false;  // the panel opening on the worn skin is not a preview
        return;
    }
    Preview(skinData.skinId);
}

void GameUISkinPanel::Preview(const std::string& skinId) {
    if (!host) return;
    if (_skinType == eSkinType::eGun) host->SetPlayerSkin(skinId);
    if (_skinType == eSkinType::eCharm) host->SetPlayCharmSkin(skinId);
}

// With nothing chosen, all three are hidden. A choice without IsTemporaryUnlock offers the ad;
// with it, either the in-use mark or the equip button shows. IsUnlock is not read here, so an
// owned entry needs IsTemporaryUnlock set as well before it can be equipped.
void GameUISkinPanel::RefreshButtons() {
    const bool chosen = _curChoiceSkinData.has_value();
    const bool usable = chosen && _curChoiceSkinData->IsTemporaryUnlock;
    const bool inUse = chosen && _curChoiceSkinData->skinId == curGameSkinID;
    btn_ad->gameObject()->SetActive(chosen && !usable);
    obj_equiping->SetActive(inUse);
    btn_equip->gameObject()->SetActive(usable && !inUse);
}

void GameUISkinPanel::Equip() {
    if (!_curChoiceSkinData) return;
    const SkinData& entry = *_curChoiceSkinData;
    // Only what the player owns is kept; a skin lent by an ad lasts for this song.
    if (entry.IsUnlock) {
        switch (_skinType) {
            case eSkinType::eGun:
                GunGameData::SkinId(entry.skinId);
                break;
            case eSkinType::eGunFire:
                GunGameData::GunFireSkinId(entry.skinId);
                break;
            case eSkinType::eCharm:
                GunGameData::CharmSkinId(entry.skinId);
                break;
        }
    }
    curGameSkinID = entry.skinId;
    InUseOf(_skinType) = entry.skinId;
    if (host && _skinType == eSkinType::eCharm) host->SetCharm(entry.skinId);
    if (host && _skinType == eSkinType::eGunFire) host->SetBulletEffect(entry.skinId);
    RefreshButtons();
    Reload(_selectedIndex < 0 ? 0 : _selectedIndex);
}

void GameUISkinPanel::OnAdRewarded(bool rewarded, AdType /*type*/) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        return;
    }
    if (!_curChoiceSkinData) return;
    // The unlock goes into both copies: Equip and RefreshButtons read the choice, while the cells
    // are redrawn from the list. IsUnlock is left alone, so Equip wears a skin that is not owned
    // without storing it.
    _curChoiceSkinData->IsTemporaryUnlock = true;
    for (SkinData& entry : *_skinLst) {
        if (entry.skinId == _curChoiceSkinData->skinId) entry.IsTemporaryUnlock = true;
    }
    Equip();
    if (!host) return;
    host->PlayAni("draw");
    // Read after Equip, so a gun skin just unlocked is the one heard; for the other kinds it is
    // the gun already worn.
    const std::string gunSkin = _curGameGunSkinID.empty() ? GunGameData::SkinId() : _curGameGunSkinID;
    GunAudioScript::getAudioScript()->PlayGunDrawSound(gunSkin, 1);
    host->SkinBtnClick(_skinType);
}

// Undoes a preview by sending the worn skin through the same path. Nothing is sent when the choice
// is already the worn skin, and gun fire has no preview to undo.
void GameUISkinPanel::OnSkinCancelBtnClick() {
    if (!_curChoiceSkinData || _curChoiceSkinData->skinId == curGameSkinID) return;
    Preview(curGameSkinID);
}
