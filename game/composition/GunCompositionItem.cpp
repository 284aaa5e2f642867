/*
 * Runs one slot of the merge board: its lock state, the gun it shows, and the drag and press input
 * it passes on. InitData gives the slot its index and callbacks, then RefreshData settles the lock
 * through InitState and paints through Draw. Lock states are kept in GunGameData and the guns come
 * from GunCompositionUtil, so the slot holds only a view of both and must be refreshed after
 * either changes. Gestures go out through the callbacks, while a drop comes back in as
 * CompositionGun or DelGun.
 */
#include "game/composition/GunCompositionItem.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunAtlasUtil.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunProgressSeams.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunBlankTable.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunCompositionItem);

void GunCompositionItem::Awake() {
    itemRT = FindChild<engine::RectTransform>("itemRT");
    canvasGroup = FindChild<engine::CanvasGroup>("itemRT/gun");
    frame = FindChild<engine::Image>("itemRT/gun/frame");
    icon = FindChild<engine::Image>("itemRT/gun/icon");
    lv = FindChild<engine::Text>("itemRT/gun/lv");
    unlockBtn = FindChild<engine::Button>("unlockBtn");
    adUnlockBtn = FindChild<engine::Button>("adUnlockBtn");
    pressBtn = GetComponent<engine::Button>();
    ani = GetComponent<engine::Animator>();
    skeAni = TryFindChild<engine::Animator>("itemRT/skeAni");
    unlockBtn->onClick.AddListener([this] { OnUnlockBtn(); });
    adUnlockBtn->onClick.AddListener([this] { OnAdUnlockBtn(); });
    // The press action is looked up at click time, so the listener can be added here before
    // InitData supplies it.
    if (pressBtn)
        pressBtn->onClick.AddListener([this] {
            if (_press) _press(this);
        });
}

void GunCompositionItem::InitData(const GunData* gunData, int index, BeginDragAction beginDrag,
                                  DragAction drag, EndDragAction endDrag, PressAction press) {
    // The index has to be set before RefreshData, which uses it to read and write this slot's
    // stored lock.
    _data.index = index;
    _beginDrag = std::move(beginDrag);
    _drag = std::move(drag);
    _endDrag = std::move(endDrag);
    _press = std::move(press);
    RefreshData(gunData);
}

// Null means an empty slot. The pointer is kept, not copied, and RefreshState draws from it again
// later, so the gun must stay valid until the next RefreshData.
void GunCompositionItem::RefreshData(const GunData* gunData) {
    _data.gunData = gunData;
    InitState();
    Draw();
}

// Open and ad-locked are remembered as stored; a level lock is looked at again every time because
// the player's best gun may have passed its level since.
void GunCompositionItem::InitState() {
    const int stored = GunGameData::GetGunItemUnlockType(_data.index);
    // A stored -1 is handled like a level lock: the state is worked out afresh and written back,
    // so an open or ad-locked result is simply read next time.
    if (stored == -1 || stored == static_cast<int>(eGunItemUnlockType::eClose)) {
        _data.unlockType = GunCompositionUtil::CheckUnlockState(_data.index);
        GunGameData::SetGunItemUnlockType(_data.index, static_cast<int>(_data.unlockType));
    } else {
        _data.unlockType = static_cast<eGunItemUnlockType>(stored);
    }
}

// Rechecks only a level lock and keeps the current gun; the state comes from memory rather than
// from the store, unlike in InitState.
void GunCompositionItem::RefreshState() {
    if (_data.unlockType == eGunItemUnlockType::eClose) {
        _data.unlockType = GunCompositionUtil::CheckUnlockState(_data.index);
        GunGameData::SetGunItemUnlockType(_data.index, static_cast<int>(_data.unlockType));
    }
    Draw();
}

void GunCompositionItem::Draw() {
    unlockBtn->gameObject()->SetActive(_data.unlockType == eGunItemUnlockType::eClose);
    adUnlockBtn->gameObject()->SetActive(_data.unlockType == eGunItemUnlockType::eAdClose);
    // A locked slot is pressed through its lock's own button.
    if (pressBtn) pressBtn->interactable = _data.unlockType == eGunItemUnlockType::eOpen;
    const GunData* gun = _data.gunData;
    // An empty slot is only made transparent; the old level text and sprites stay underneath until
    // the next gun overwrites them.
    if (!gun) {
        canvasGroup->alpha = 0;
        return;
    }
    canvasGroup->alpha = _data.unlockType == eGunItemUnlockType::eOpen ? 1.0f : 0.0f;
    // Pads to two digits, so level 7 reads "07" and level 12 reads "12".
    lv->text = engine::text::Format("{0:d2}", gun->lv);
    if (auto atlas = GunAtlasUtil::getAtlas_common())
        frame->sprite = atlas->GetSprite("frame_" + std::to_string(gun->color));
    if (auto atlas = GunAtlasUtil::getAtlas_gun()) icon->sprite = atlas->GetSprite(gun->skinId);
}

void GunCompositionItem::OnUnlockBtn() {
    const std::string level =
        engine::text::Format("Lv{0}", GunBlankTable::Instance()->GetUnlockLv(_data.index));
    GunTipWindow::Show(GunLanguagesTable::Instance()->Name("unlock_at", level));
}

void GunCompositionItem::OnAdUnlockBtn() {
    GunProgressSeams::ShowRewardAd(AdType::UnlockGunItem, this);
}

// Receives the answer to the request made in OnAdUnlockBtn; a refusal leaves the lock as it was.
void GunCompositionItem::OnAdRewarded(bool rewarded, AdType /*type*/) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        return;
    }
    // Must be stored before RefreshData, because InitState reads the lock back from the store and
    // would otherwise restore the ad lock.
    GunGameData::SetGunItemUnlockType(_data.index, static_cast<int>(eGunItemUnlockType::eOpen));
    _data.unlockType = eGunItemUnlockType::eOpen;
    RefreshData(nullptr);
}

// Called on the slot dropped onto, with the slot the gun came from. The board data changes first,
// and both views are then redrawn from it.
void GunCompositionItem::CompositionGun(GunCompositionItem* dragged) {
    const GunData* result = GunCompositionUtil::CompositionGun(_data.index, dragged->_data.index);
    // RefreshCurGunData is reached only when the call returned a gun, and the sound, animation and
    // reward follow only if it also reports true.
    if (result && GunCompositionUtil::RefreshCurGunData()) {
        GunAudioScript::getAudioScript()->playSound("new_item", 1);
        if (ani) ani->Play("merge");
        if (skeAni) skeAni->Play("merge");
        StartRoutine(NewLevelReward(GunGameData::CurMaxGunLv()));
    }
    // Whatever happened, the board now says what each slot holds: a move or merge empties the
    // dragged slot, a swap exchanges the two, a refused top-level merge leaves both as they were.
    dragged->RefreshData(GunCompositionUtil::GetGun(dragged->_data.index));
    RefreshData(GunCompositionUtil::GetGun(_data.index));
}

void GunCompositionItem::DelGun() {
    GunCompositionUtil::DelGun(_data.index);
    RefreshData(nullptr);
}

// The level is passed by value before the wait, so the reward shown half a second later is for the
// level reached at this merge.
engine::Routine GunCompositionItem::NewLevelReward(int level) {
    GunLayerManager::SetOperationsState(false);
    co_await engine::Seconds(0.5f);
    GunProgressSeams::ShowRewardLayer("6", std::to_string(level), false);
}

// Computes the slot's hit rectangle around its screen point. The arguments divide the half extents
// and so must not be zero: a drawn width of 100 with x = 2 reaches 25 to either side. Call it
// again after the slot moves or its scale changes, since the result is stored.
void GunCompositionItem::ComputeBounds(float x, float y) {
    _x = x;
    _y = y;
    auto* rt = gameObject()->GetComponent<engine::RectTransform>();
    _pos = engine::EventSystem::ScreenPointOf(*gameObject());
    // Its size as drawn: the board shrinks to fit a short window.
    const engine::Vec2 size = rt->size() * rt->lossyScale().x;
    _minX = _pos.x - size.x / 2 / _x;
    _maxX = _pos.x + size.x / 2 / _x;
    _minY = _pos.y - size.y / 2 / _y;
    _maxY = _pos.y + size.y / 2 / _y;
}

// Tints the icon while SetHeld tints the frame, so the two marks can be set and cleared
// independently.
void GunCompositionItem::SetHighlight(bool inSize) {
    isInSize = inSize;
    icon->color = inSize ? engine::Color{1, 0, 0, 1} : engine::Color::White();
}

// Moves the whole slot object, whereas SetHeld scales only itemRT within it. Without a canvas the
// slot stays where it is.
void GunCompositionItem::FollowPointer(float px, float py) {
    if (auto* canvas = icon->canvas()) transform()->SetPosition(canvas->ScreenToCanvasPoint({px, py}));
}

void GunCompositionItem::SetHeld(bool held) {
    _held = held;
    constexpr float kLifted = 1.12f;
    const float scale = held ? kLifted : 1.f;
    itemRT->SetLocalScale({scale, scale, 1});
    frame->color = held ? engine::Color{1, 0.85f, 0.25f, 1} : engine::Color::White();
}

void GunCompositionItem::OnBeginDrag(engine::PointerEventData& /*data*/) {
    // Only a gun can be picked up, and only from a slot the player can use.
    _dragging = _data.gunData && _data.unlockType == eGunItemUnlockType::eOpen;
    if (_dragging && _beginDrag) _beginDrag(this);
}

void GunCompositionItem::OnDrag(engine::PointerEventData& data) {
    if (_dragging && _drag) _drag(this, data.position.x, data.position.y);
}

// The callback gets only the drop position, so its receiver must remember the slot handed to it at
// the start of the drag.
void GunCompositionItem::OnEndDrag(engine::PointerEventData& data) {
    if (!_dragging) return;
    _dragging = false;
    if (_endDrag) _endDrag(data.position.x, data.position.y);
}
