// The steering surface of the HUD: a horizontal drag anywhere moves the aiming mark (clamped to
// the screen), and so do the keys and a gamepad while the play runs (Left/Right, A/D, the left
// stick and the d-pad, through engine/input); the mark's position becomes the gun's lateral road
// position every frame, and the gun model yaws toward it. The mark's width, widened by the best
// gun and gun fire, is the lateral hit tolerance. While the play runs the same keys steer rather
// than move the menus' focus, and the cursor hides when it rests. Part of the HUD layer; main
// thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class DragPlayerPanel : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    // UI units of mark travel per screen pixel of drag on the reference layout (a screen as many
    // pixels wide as the UI is units wide).
    static constexpr float kDragFactor = 1.5f;
    // UI units per screen pixel on this screen, for the player's sensitivity: a drag across a
    // share of the screen moves the mark by the same share of its travel on any screen.
    static float DragGain(float sensitivity);
    // UI units a second the mark moves with a key held or the stick fully over, at sensitivity 1:
    // its whole travel in half a second, about a quick flick of the mouse at the default
    // sensitivity.
    static constexpr float kSteerSpeed = 1800;

    engine::RectTransform* targetRoot = nullptr;
    engine::Image* target = nullptr;
    float sizeOffset = 0;

    void InitTargetSize();
    float GetRoadPosX() const;
    float GetRoadPosY() const;
    float GetBlockPosY() const;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    float sizeX() const { return _sizeX; }
    // The gain a drag moves the mark by now: the screen's, at the sensitivity read when the panel
    // woke or the last drag began.
    float gain() const { return DragGain(_sensitivity); }
    float markX() const;
    // The mark's template size before the gun widened it.
    engine::Vec2 baseTargetSize() const { return _baseSize; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float RoadWidth() const;
    // `age`: how long before this frame's input the move happened (the aim is judged at that moment).
    void MoveMark(float x, float age = 0);
    void SteerByKeys();
    // Whether the play runs, so the keys and the pad steer.
    void Steering(bool on);

    float _initPosX = 0;
    float _initTargetX = 0;
    float _sensitivity = 1;
    float _gain = kDragFactor;  // of the drag under way
    engine::Vec3 _targetPos{};
    float _sizeX = 0;
    engine::Vec2 _baseSize{};
    bool _sized = false;
    bool _steering = false;
    int _keysHook = -1;
};
