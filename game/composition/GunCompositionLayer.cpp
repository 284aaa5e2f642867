#include "game/composition/GunCompositionLayer.h"

#include <deque>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/platform/Screen.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/composition/GunCompositionItem.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunDragPanelBase.h"
#include "game/composition/GunProgressSeams.h"
#include "game/data/GunGameData.h"
#include "game/table/GunTable.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunCompositionLayer);

namespace {
constexpr int kColumns = 4;
constexpr float kCellStep = 250;  // UI units between slot centres
constexpr engine::Color kSellHover{0, 1, 0, 1};

// Centres the grid on its parent's origin, with slot 0 at the top left. Twelve slots in four
// columns give three rows, so slot 0 lands at (-375, 250) and slot 11 at (375, -250).
engine::Vec2 SlotPosition(int slot) {
    const int rows = (GunCompositionUtil::SlotCount + kColumns - 1) / kColumns;
    const float x = (static_cast<float>(slot % kColumns) - (kColumns - 1) / 2.0f) * kCellStep;
    const float y = ((rows - 1) / 2.0f - static_cast<float>(slot / kColumns)) * kCellStep;
    return {x, y};
}
}  // namespace

void GunCompositionLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    gunItemPref = props.String("gunItemPref", gunItemPref);
}

void GunCompositionLayer::Awake() {
    gunItemRoot = FindChild<engine::RectTransform>("gunItemRoot");
    bugGunBtn = FindChild<engine::Button>("bottom/bugGunBtn");
    buyNumText = FindChild<engine::Text>("bottom/bugGunBtn/buyNumText");
    adGoldBtn = FindChild<engine::Button>("bottom/adGoldBtn");
    adNumText = FindChild<engine::Text>("bottom/adGoldBtn/adNumText");
    illustratedBtn = FindChild<engine::Button>("top/illustratedBtn");
    coinBuffTxt = FindChild<engine::Text>("top/coinBuffTxt");
    sizeBuffTxt = FindChild<engine::Text>("top/sizeBuffTxt");
    delRT = FindChild<engine::RectTransform>("delRT");
    delImg = FindChild<engine::Image>("delRT");
    delBtn = TryFindChild<engine::Button>("delRT");
    delNumText = FindChild<engine::Text>("delRT/delNumText");
    delParts_ = {FindChild<engine::GameObject>("delRT/icon"), FindChild<engine::GameObject>("delRT/label")};
    dragPanel = TryFindChild<GunDragPanelBase>("dragPanel");
    bugGunBtn->onClick.AddListener([this] { OnClickBuyGunBtn(); });
    adGoldBtn->onClick.AddListener([this] { OnClickAdGoldBtn(); });
    illustratedBtn->onClick.AddListener([this] { OnClickIllustratedBtn(); });
    if (delBtn) {
        delBtn->interactable = false;
        delBtn->onClick.AddListener([this] { OnClickSell(); });
    }
    delNumText->gameObject()->SetActive(false);

    CreateItems();
    ShowOffer(GunTable::Instance()->GetGunData(GunGameData::CurBuyGunLv()));
    RefreshShow();
}

void GunCompositionLayer::OnEnable() {
    LayerBase::OnEnable();
    SetCanvasOverlay(true);
}

void GunCompositionLayer::OnDisable() {
    PutDownHeld();
    SetCanvasOverlay(false);
}

// The board's drag follows the finger on overlay canvases; the rest of the game draws through the
// UI camera.
void GunCompositionLayer::SetCanvasOverlay(bool overlay) {
    const auto mode =
        overlay ? engine::RenderMode::ScreenSpaceOverlay : engine::RenderMode::ScreenSpaceCamera;
    if (auto* c = GunLayerManager::canvas()) c->renderMode = mode;
    if (auto* c = GunLayerManager::highCanvas()) c->renderMode = mode;
}

void GunCompositionLayer::CreateItems() {
    auto tmpl = engine::Resources::LoadTemplate(gunItemPref);
    if (!tmpl) return;
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        engine::GameObject* go = engine::Instantiate(tmpl, gunItemRoot);
        go->SetName("item" + std::to_string(slot));
        auto* view = go->GetComponent<GunCompositionItem>();
        if (!view) throw engine::ContentError(gunItemPref + " has no GunCompositionItem");
        go->GetComponent<engine::RectTransform>()->SetAnchoredPosition(SlotPosition(slot));
        view->InitData(
            GunCompositionUtil::GetGun(slot), slot, [this](GunCompositionItem* i) { ItemBeginDrag(i); },
            [this](GunCompositionItem* i, float x, float y) { ItemDrag(i, x, y); },
            [this](float x, float y) { ItemEndDrag(x, y); }, [this](GunCompositionItem* i) { ItemPress(i); });
        _gunItems[slot] = view;
    }
}

GunCompositionItem* GunCompositionLayer::item(int slot) const {
    auto it = _gunItems.find(slot);
    return it == _gunItems.end() ? nullptr : it->second;
}

// Reads the lock state held by the view, not the profile. A slot without a view counts as not
// open, so code that has passed this check may use item(slot) without a null test.
bool GunCompositionLayer::IsOpen(int slot) const {
    const GunCompositionItem* view = item(slot);
    return view && view->data().unlockType == eGunItemUnlockType::eOpen;
}

// Sets the offer and its price together, so that the amount shown is the amount charged. Without a
// record the price is 0, but BuyGun refuses a null gun and nothing is bought.
void GunCompositionLayer::ShowOffer(const GunData* data) {
    _curBuyData = data;
    _buyCost = data ? GunCompositionUtil::ParseGold(data->tocalCost) : 0;
    buyNumText->text = GunCommonUtil::NumberFormat(static_cast<double>(_buyCost), 1);
}

void GunCompositionLayer::OnClickBuyGunBtn() {
    if (GunGameData::GetMyGold() < _buyCost) {
        GunTipWindow::Show("Not Enough Coins");
        return;
    }
    // The gun, its price and the next offer in one commit.
    GunGameData::Transaction purchase;
    const int slot = GunCompositionUtil::BuyGun(_curBuyData);
    // With no free open slot the purchase ends here, before any gold is taken.
    if (slot < 0) return;
    // Copied now because RefreshBuyGun overwrites _buyCost with the price of the next offer, while
    // the analytics event below needs the price paid.
    const int64_t paid = _buyCost;
    if (GunCompositionItem* view = item(slot)) view->RefreshData(_curBuyData);
    // The gold goes down before the next offer is picked, so that the pick is measured against
    // what the player has left.
    GunGameData::ChangeMyGold(-paid);
    RefreshBuyGun();
    if (_curBuyData && _curBuyData->lv == 1) MergeHint(slot);
    FullBoardCheck();
    GunAudioScript::getAudioScript()->playSound("gunLoading", 1);
    AnalyticDataHelper::Track("cost_coin", {{"way", "weapons"}, {"num", static_cast<long long>(paid)}});
}

// Below level 5 the shop sells level 1. Above, a level is drawn from the four below the best and
// the shop steps down from it to the first the player can afford, never further than four below.
void GunCompositionLayer::RefreshBuyGun() {
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    const int cur = best ? best->lv : GunGameData::CurMaxGunLv();
    int level = 1;
    if (cur >= 5) {
        // With a best level of 8 the floor is 4. A draw of 6 tries 6, then 5, then 4, and takes
        // the first whose cost the gold covers.
        const int floor = cur - 4;
        // The pool is filled by RefreshShow; while it is empty the search starts one level below
        // the best.
        const int drawn = _pool.empty() ? cur - 1 : _pool.Draw();
        const int64_t gold = GunGameData::GetMyGold();
        // The floor is the fallback: it is offered when nothing in the range is affordable, and
        // also when the draw lies below the floor and the loop does not run.
        level = floor;
        for (int lv = drawn; lv >= floor; --lv) {
            GunGameData::CurBuyGunLv(lv);
            const GunData* row = GunTable::Instance()->GetGunData(lv);
            if (row && gold >= GunCompositionUtil::ParseGold(row->cost)) {
                level = lv;
                break;
            }
        }
    }
    GunGameData::CurBuyGunLv(level);
    ShowOffer(GunTable::Instance()->GetGunData(level));
}

// Looks for two open slots with guns of the same level and hangs the guide's two targets on them.
// The flag is cleared before the search, so one layer object searches once, whether or not it
// finds a pair.
void GunCompositionLayer::MergeHint(int boughtSlot) {
    if (!_isGuide) return;
    _isGuide = false;
    std::map<int, int> firstByLevel;
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        const GunData* gun = GunCompositionUtil::GetGun(slot);
        if (!gun || !IsOpen(slot)) continue;
        // try_emplace keeps the first slot seen for a level. A failed insert therefore means that
        // this slot and it->second form a pair.
        auto [it, first] = firstByLevel.try_emplace(gun->lv, slot);
        if (first) continue;
        // The hand drags the bought gun onto its partner; between two older guns, earlier onto later.
        const int from = slot == boughtSlot ? slot : it->second;
        // The other slot of the pair. If the gun was bought into slot 3 and its partner stands in
        // slot 0, the hand goes from 3 to 0; for older guns in 0 and 3 it goes from 0 to 3.
        const int to = from == slot ? it->second : slot;
        GunProgressSeams::AttachGuideTarget(item(from)->gameObject(), 1006, 6, this);
        GunProgressSeams::AttachGuideTarget(item(to)->gameObject(), 1007, 0, this);
    }
}

void GunCompositionLayer::FullBoardCheck() {
    std::map<int, int> seen;
    int lowestSlot = -1;
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        if (!IsOpen(slot)) continue;
        const GunData* gun = GunCompositionUtil::GetGun(slot);
        if (!gun || !seen.try_emplace(gun->lv, slot).second) {
            GunCompositionUtil::IsGunCanComposition = true;
            return;
        }
        if (lowestSlot < 0 || gun->lv < GunCompositionUtil::GetGun(lowestSlot)->lv) lowestSlot = slot;
    }
    GunCompositionUtil::IsGunCanComposition = false;
    if (lowestSlot < 0) return;
    GunProgressSeams::AttachGuideTarget(item(lowestSlot)->gameObject(), 1008, 7, this);
    GunProgressSeams::RefreshAllGuide();
}

// Works out the sell area in screen pixels, the space in which drag positions arrive. Dividing by
// _x and _y turns UI units into pixels: a drawn width of 200 units at 0.5 units per pixel reaches
// 200 pixels to either side of the centre. One scale serves both axes, so the area must be scaled
// uniformly.
void GunCompositionLayer::ComputeDelBounds() {
    const engine::Vec2 size = delRT->size() * delRT->lossyScale().x;  // as drawn
    const engine::Vec2 centre = engine::EventSystem::ScreenPointOf(*delRT->gameObject());
    _delMinX = centre.x - size.x / 2 / _x;
    _delMaxX = centre.x + size.x / 2 / _x;
    _delMinY = centre.y - size.y / 2 / _y;
    _delMaxY = _delMinY + size.y / _y;
    // This is the label's resting place. It is taken at the first drag, before a sale can have
    // moved the label, and PlaySellNumber starts from it each time.
    _delPos = delNumText->transform()->localPosition();
    _delBoundsTaken = true;
}

void GunCompositionLayer::ItemBeginDrag(GunCompositionItem* dragged) {
    // A drag starts over: a gun picked up by a press goes back first.
    PutDownHeld();
    // Drags arrive in screen pixels; sizes are in UI units, as many per pixel as the canvas says
    // for the window as it is now (it may have been resized since the last drag).
    auto* canvas = delImg->canvas();
    const float k = canvas ? canvas->scaleFactor() : 1.f;
    const engine::Vec2 screen{static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height())};
    if (!(screen == _delBoundsScreen)) _delBoundsTaken = false;
    _x = _y = k > 0 ? 1.f / k : 1.f;
    if (!_delBoundsTaken) ComputeDelBounds();
    _delBoundsScreen = screen;
    _curDragItem = dragged;
    _gunIndex = dragged->data().index;
    for (auto& [slot, view] : _gunItems) {
        view->transform()->SetParent(transform(), true);
        view->ComputeBounds(_x, _y);
    }
    dragged->transform()->SetAsLastSibling();
}

void GunCompositionLayer::ItemDrag(GunCompositionItem* dragged, float x, float y) {
    // Moves from a slot other than the one that began the current drag are ignored.
    if (dragged != _curDragItem) return;
    dragged->FollowPointer(x, y);
    for (auto& [slot, view] : _gunItems) {
        if (view != dragged) view->SetHighlight(view->Contains(x, y));
    }
    // The edges count as inside. ItemEndDrag relies on this flag instead of testing the release
    // position, so the last move decides whether the gun is sold.
    _isInDelSize = x >= _delMinX && x <= _delMaxX && y >= _delMinY && y <= _delMaxY;
    delImg->color = _isInDelSize ? kSellHover : engine::Color::White();
}

void GunCompositionLayer::ItemEndDrag(float /*x*/, float /*y*/) {
    GunCompositionItem* dragged = _curDragItem;
    if (!dragged) return;
    // A drop is one change of the board: moves, merges, a sale, the new best level and the slots
    // that open with it reach the disk together.
    GunGameData::Transaction drop;
    for (auto& [slot, view] : _gunItems) {
        // A locked slot takes nothing: neither a move, a swap nor a merge.
        if (view != dragged && view->isInSize && view->data().unlockType == eGunItemUnlockType::eOpen)
            view->CompositionGun(dragged);
    }
    // Runs after the drops, so the views show the new board. The map is ordered by slot, which
    // makes PutBack restore sibling positions from the lowest up.
    for (auto& [slot, view] : _gunItems) {
        PutBack(view);
        view->SetHighlight(false);
        view->RefreshState();
    }
    if (_isInDelSize) {
        _isInDelSize = false;
        delImg->color = engine::Color::White();
        // Checked after the drops above, because a slot that no longer holds a gun has nothing to
        // sell.
        if (dragged->data().gunData) {
            const int64_t gold = GunCompositionUtil::DelGun(dragged->data().index);
            dragged->RefreshData(nullptr);
            PlaySellNumber(gold);
        }
    }
    _curDragItem = nullptr;
    _gunIndex = -1;
    RefreshShow();
}

void GunCompositionLayer::ItemPress(GunCompositionItem* pressed) {
    if (_curDragItem) return;  // a pointer drag owns the board
    if (!_heldItem) {
        // Only a gun can be picked up, and only from a slot the player can use, as for a drag.
        if (pressed->data().gunData && pressed->data().unlockType == eGunItemUnlockType::eOpen) Hold(pressed);
        return;
    }
    if (pressed == _heldItem) {
        PutDownHeld();
        return;
    }
    DropHeld(pressed, false);
}

void GunCompositionLayer::OnClickSell() {
    if (_heldItem && !_curDragItem) DropHeld(nullptr, true);
}

bool GunCompositionLayer::OnBack() {
    if (!_heldItem) return LayerBase::OnBack();
    PutDownHeld();
    return true;
}

void GunCompositionLayer::Hold(GunCompositionItem* item) {
    _heldItem = item;
    item->SetHeld(true);
    if (delBtn) delBtn->interactable = true;
    GunAudioScript::getAudioScript()->playSound_btn();
}

void GunCompositionLayer::PutDownHeld() {
    if (!_heldItem) return;
    _heldItem->SetHeld(false);
    _heldItem = nullptr;
    if (delBtn) delBtn->interactable = false;
    for (auto& [slot, view] : _gunItems) view->SetHighlight(false);
    delImg->color = engine::Color::White();
}

// The drop of a held gun is a drag's drop onto the chosen slot or the sell area: the same rules
// (move, swap, merge, a locked slot refusing it, a sale) and the same single change of the board.
void GunCompositionLayer::DropHeld(GunCompositionItem* target, bool sell) {
    GunCompositionItem* held = _heldItem;
    PutDownHeld();
    _curDragItem = held;
    _gunIndex = held->data().index;
    for (auto& [slot, view] : _gunItems) view->SetHighlight(view == target);
    _isInDelSize = sell;
    ItemEndDrag(0, 0);
}

// While a gun is held, the slot the focus stands on is lit as a drag's target is, and so is the
// sell area.
void GunCompositionLayer::Update() {
    if (!_heldItem || _curDragItem) return;
    const engine::Focus& focus = engine::Focus::current();
    const engine::Selectable* focused = focus.shown() ? focus.focused() : nullptr;
    for (auto& [slot, view] : _gunItems)
        view->SetHighlight(view != _heldItem && focused && focused == view->pressBtn);
    delImg->color = focused && focused == delBtn ? kSellHover : engine::Color::White();
}

// The slot number alone fixes the parent, the sibling order and the position, so a view returns to
// the same place wherever the drag left it.
void GunCompositionLayer::PutBack(GunCompositionItem* view) {
    const int slot = view->data().index;
    view->transform()->SetParent(gunItemRoot, false);
    view->transform()->SetSiblingIndex(slot);
    view->gameObject()->GetComponent<engine::RectTransform>()->SetAnchoredPosition(SlotPosition(slot));
}

void GunCompositionLayer::PlaySellNumber(int64_t gold) {
    // A second sale within half a second must stop the first animation, or both would drive the
    // same label. The position, alpha and visibility are then reset because the old run may have
    // stopped midway.
    if (seq) seq->Kill();
    delNumText->text = "+" + GunCommonUtil::NumberFormat(static_cast<double>(gold), 1);
    delNumText->transform()->SetLocalPosition(_delPos);
    delNumText->color.a = 1;
    delNumText->gameObject()->SetActive(true);
    // The coins earned read on the bare button: its own coin and word make way while they rise.
    for (engine::GameObject* part : delParts_) part->SetActive(false);
    engine::Text* label = delNumText;
    // The callback captures the label and a copy of the list instead of the layer, so it does not
    // reach through this when it runs.
    std::vector<engine::GameObject*> parts = delParts_;
    seq = engine::DOTweenSequence();
    seq->Append(engine::DOLocalMoveY(label->transform(), 80, 0.5f));
    // Joined to the rise, so the number moves and fades over the same half second; the callback
    // appended next runs after both.
    seq->Join(engine::DOFade(label, 0, 0.5f));
    seq->AppendCallback([label, parts] {
        label->gameObject()->SetActive(false);
        for (engine::GameObject* part : parts) part->SetActive(true);
    });
    seq->SetTarget(label);
}

void GunCompositionLayer::RefreshShow() {
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    if (!best) {
        coinBuffTxt->gameObject()->SetActive(false);
        sizeBuffTxt->gameObject()->SetActive(false);
        return;
    }
    // The rest depends on the best level, so an unchanged level needs no work. _curLv starts at 0,
    // which lets the first call through.
    if (best->lv == _curLv) return;
    // Comes before the views reload, since it can move guns and lock states between slots.
    ReorderLocks();
    for (auto& [slot, view] : _gunItems) view->RefreshData(GunCompositionUtil::GetGun(slot));
    _curLv = best->lv;
    // Level 8 fills the pool with levels 4 to 7 at weights 0.3, 0.4, 0.2 and 0.1. Level 5 is the
    // first that has four levels below it.
    if (_curLv > 4) {
        _pool.Clear();
        for (int i = 0; i < 4; ++i) _pool.Add(_curLv - 4 + i, _weights[i]);
    }
    coinBuffTxt->gameObject()->SetActive(true);
    sizeBuffTxt->gameObject()->SetActive(true);
    // The cast drops the fraction of a percent: a bonus of 0.125 is shown from 12, while the size
    // bonus below keeps its 12.5.
    coinBuffTxt->text = GunCommonUtil::NumberFormat(static_cast<int>(best->coinBuff * 100), 1) + "%";
    sizeBuffTxt->text = engine::text::Format("{0}%", best->sizeBuff * 100.0f);
    adNumText->text = "+" + GunCommonUtil::NumberFormat(static_cast<double>(AdGold()), 1);
    if (dragPanel) dragPanel->RefreshTarget();
}

// Ad-locked slots go behind the open ones, so slots freed by a new level fill the front of the
// board. A gun standing in an open slot moves with the open state, so it never ends up hidden in a
// locked slot.
void GunCompositionLayer::ReorderLocks() {
    constexpr int kOpen = static_cast<int>(eGunItemUnlockType::eOpen);
    constexpr int kAd = static_cast<int>(eGunItemUnlockType::eAdClose);
    GunGameData::Transaction swaps;  // a half-done swap would open two slots or hide a gun
    // Holds the ad-locked slots passed so far in ascending order, so the front is the one nearest
    // the start of the board. With ad, open, ad, open, slot 1 swaps with 0, then slot 3 with 1,
    // giving open, open, ad, ad.
    std::deque<int> queued;
    for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
        const int type = GunGameData::GetGunItemUnlockType(slot);
        if (type == kAd) {
            queued.push_back(slot);
        } else if (type == kOpen && !queued.empty()) {
            const int locked = queued.front();
            queued.pop_front();
            GunGameData::SetGunItemUnlockType(locked, kOpen);
            GunGameData::SetGunItemUnlockType(slot, kAd);
            // SetGun replaces whatever stands in the target, so this relies on ad-locked slots
            // holding no gun.
            if (const GunData* gun = GunCompositionUtil::GetGun(slot)) {
                GunCompositionUtil::SetGun(locked, gun);
                GunCompositionUtil::SetGun(slot, nullptr);
            }
            // The slot has just become locked, so it joins the queue and can be swapped with an
            // open slot further on.
            queued.push_back(slot);
        }
    }
}

// Seventy percent of the best gun's cost, with the fraction cut: a cost of 1005 gives 703.
int64_t GunCompositionLayer::AdGold() const {
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    return best ? static_cast<int64_t>(static_cast<double>(GunCompositionUtil::ParseGold(best->cost)) * 0.7)
                : 0;
}

void GunCompositionLayer::OnClickAdGoldBtn() {
    GunProgressSeams::ShowRewardAd(AdType::AddGold, this);
}

void GunCompositionLayer::OnAdRewarded(bool rewarded, AdType /*type*/) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        return;
    }
    // Worked out when the reward arrives, so it follows the best gun of that moment, not of the
    // tap.
    const int64_t gold = AdGold();
    GunGameData::ChangeMyGold(gold);
    AnalyticDataHelper::Track("gain_coin", {{"way", "adCoin"}, {"num", static_cast<long long>(gold)}});
    AnalyticDataHelper::Track("click_adCoin");
}

void GunCompositionLayer::OnClickIllustratedBtn() {
    GunLayerManager::ShowLayer(GunConsts::Layer::GunIllustratedLayer);
}
