// The merge board screen (the main screen's gun tab): twelve slots, buying guns with gold, gold for
// a rewarded ad, the sell area, dragging guns between slots to move, swap and merge them, the
// bonuses of the best gun, the tutorial's merge and full-board targets and the book button.
// Without a pointer the same moves are made by pick-up and drop: a press on a gun (Enter, Space or
// the pad's A on the focused slot, or a tap) lifts it, a press on another slot or the sell area
// drops it there through the drag's own drop, and the back key, a press on the held gun or
// leaving the tab puts it back. Created once as a page of the main screen, then shown and hidden.
// Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "game/base/IAdRewarded.h"
#include "game/composition/GunLevelPool.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
class GunCompositionItem;
class GunDragPanelBase;
class GunData;

class GunCompositionLayer : public LayerBase, public IAdRewarded {
public:
    void OnClickBuyGunBtn();
    void OnClickAdGoldBtn();
    void OnClickIllustratedBtn();
    void OnAdRewarded(bool rewarded, AdType type) override;

    void ItemBeginDrag(GunCompositionItem* item);
    void ItemDrag(GunCompositionItem* item, float x, float y);
    void ItemEndDrag(float x, float y);
    // A press on a slot: picks its gun up, or drops the gun held onto it.
    void ItemPress(GunCompositionItem* item);
    // A press on the sell area: sells the gun held.
    void OnClickSell();
    // The gun picked up by a press and not dropped yet, or null.
    GunCompositionItem* heldItem() const { return _heldItem; }
    // Puts a held gun back first; the tab itself does not take the key.
    bool OnBack() override;

    // The offer, its price and the slot views, for the screen's own widgets and for tests.
    const GunData* curBuyData() const { return _curBuyData; }
    int64_t buyCost() const { return _buyCost; }
    GunCompositionItem* item(int slot) const;

    engine::Transform* gunItemRoot = nullptr;
    engine::Button* bugGunBtn = nullptr;
    engine::Button* adGoldBtn = nullptr;
    engine::Button* illustratedBtn = nullptr;
    std::string gunItemPref = "Prefabs/GunUI/GunCompositionItem";
    engine::RectTransform* delRT = nullptr;
    engine::Image* delImg = nullptr;
    engine::Button* delBtn = nullptr;  // the sell area, pressable while a gun is held
    engine::Text* coinBuffTxt = nullptr;
    engine::Text* sizeBuffTxt = nullptr;
    engine::Text* buyNumText = nullptr;
    engine::Text* delNumText = nullptr;
    std::vector<engine::GameObject*> delParts_;  // the sell button's coin and word
    engine::Text* adNumText = nullptr;
    GunDragPanelBase* dragPanel = nullptr;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Hold(GunCompositionItem* item);
    void PutDownHeld();
    void DropHeld(GunCompositionItem* target, bool sell);
    void CreateItems();
    void ComputeDelBounds();
    void SetCanvasOverlay(bool overlay);
    void ShowOffer(const GunData* data);
    void RefreshBuyGun();
    void RefreshShow();
    void ReorderLocks();
    void MergeHint(int boughtSlot);
    void FullBoardCheck();
    void PlaySellNumber(int64_t gold);
    void PutBack(GunCompositionItem* slot);
    int64_t AdGold() const;
    bool IsOpen(int slot) const;

    std::map<int, GunCompositionItem*> _gunItems;
    GunCompositionItem* _curDragItem = nullptr;
    GunCompositionItem* _heldItem = nullptr;
    int _gunIndex = -1;
    float _delMinX = 0, _delMaxX = 0, _delMinY = 0, _delMaxY = 0;
    bool _delBoundsTaken = false;
    engine::Vec2 _delBoundsScreen{};  // the screen size they were taken at
    bool _isInDelSize = false;
    int64_t _buyCost = 0;
    int _curLv = 0;
    GunLevelPool _pool;
    const GunData* _curBuyData = nullptr;
    engine::Vec3 _delPos{};
    float _weights[4] = {0.3f, 0.4f, 0.2f, 0.1f};
    float _x = 1, _y = 1;
    engine::SequencePtr seq;
    bool _isGuide = true;
};
