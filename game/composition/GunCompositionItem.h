// One slot of the merge board on screen: draws its gun or lock, unlocks by level tip or rewarded
// ad, turns pointer drags (in screen pixels) into the board screen's drag callbacks and a press
// (a tap, or Enter / the pad's A through the focus) into its press callback, which picks a gun up
// or drops the one held. Twelve are created by GunCompositionLayer under its grid and live with
// it. Main thread only.
#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"
#include "game/base/IAdRewarded.h"
#include "game/composition/GunCompositionItemData.h"

namespace engine {
class Animator;
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class GunCompositionItem : public engine::Component,
                           public IAdRewarded,
                           public engine::IBeginDragHandler,
                           public engine::IDragHandler,
                           public engine::IEndDragHandler {
public:
    using BeginDragAction = std::function<void(GunCompositionItem*)>;
    using DragAction = std::function<void(GunCompositionItem*, float x, float y)>;
    using EndDragAction = std::function<void(float x, float y)>;
    using PressAction = std::function<void(GunCompositionItem*)>;

    void InitData(const GunData* gunData, int index, BeginDragAction beginDrag, DragAction drag,
                  EndDragAction endDrag, PressAction press);
    void RefreshData(const GunData* gunData);
    // Re-evaluates a level-locked slot and redraws.
    void RefreshState();
    // This slot is the drop target of `dragged`.
    void CompositionGun(GunCompositionItem* dragged);
    void DelGun();
    void OnAdRewarded(bool rewarded, AdType type) override;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    // Screen-pixel bounds, taken when a drag begins; `x`/`y` are UI units per pixel.
    void ComputeBounds(float x, float y);
    bool Contains(float px, float py) const {
        return px >= _minX && px <= _maxX && py >= _minY && py <= _maxY;
    }
    // Tints the icon red while the dragged gun is over this slot.
    void SetHighlight(bool inSize);
    // Follows the pointer during a drag.
    void FollowPointer(float px, float py);
    // Marks the gun picked up by a press: lifted and lit until it is dropped or put back.
    void SetHeld(bool held);
    bool held() const { return _held; }

    const GunCompositionItemData& data() const { return _data; }

    engine::Image* icon = nullptr;
    engine::Image* frame = nullptr;
    engine::Text* lv = nullptr;
    engine::RectTransform* itemRT = nullptr;
    engine::Button* unlockBtn = nullptr;
    engine::Button* adUnlockBtn = nullptr;
    engine::Button* pressBtn = nullptr;  // the slot itself, open slots only
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Animator* ani = nullptr;
    engine::Animator* skeAni = nullptr;
    bool isInSize = false;

protected:
    void Awake() override;

private:
    void InitState();
    void Draw();
    void OnUnlockBtn();
    void OnAdUnlockBtn();
    engine::Routine NewLevelReward(int level);

    GunCompositionItemData _data;
    BeginDragAction _beginDrag;
    DragAction _drag;
    EndDragAction _endDrag;
    PressAction _press;
    bool _dragging = false;
    bool _held = false;
    float _minX = 0, _maxX = 0, _minY = 0, _maxY = 0;
    engine::Vec2 _pos{};
    float _x = 1, _y = 1;
};
