// The rotatable showcase of the best gun on the composition screen: a model under the preview
// camera's "PrefCamera/PrefRoot", turned by horizontal drags; in its show-only form it turns the
// model already there by itself. Owned by its screen's object. Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

class GunDragPanelBase : public engine::Component,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler {
public:
    // Shows the model of the best gun (with the equipped charm) under the preview root.
    void RefreshTarget();
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;

    engine::Transform* target() const { return _target.get(); }

    float offset = 0.5f;  // degrees per pixel
    bool isOnlyShow = false;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine StartTurning();
    void PlaceCharm();

    engine::Ref<engine::Transform> _parent;
    engine::Ref<engine::Transform> _target;
    // Show-only form: the model was made here (none was under PrefRoot), or woken here from the
    // hidden board; either is undone when this goes.
    bool _madeTarget = false, _wokeTarget = false;
    engine::Ref<engine::GameObject> _effect;
    engine::Ref<engine::GameObject> _charmObj;
    engine::Vec2 _initPos{};
    engine::Vec2 _curPos{};
    engine::Quat _initRotation{};
    engine::Ref<engine::Animator> _prefAni;
    bool _isRotate = false;
    bool _started = false;
};
