/*
 * Shows the best gun as a model under the preview camera's PrefRoot and lets a drag turn it. With
 * isOnlyShow off, the panel owns its model and effect: it swaps the model when the best gun's skin
 * changes, and hides both when disabled. With isOnlyShow on, it borrows a model already standing
 * there or makes one, spins it, and on destruction returns or removes it. Both modes find models
 * by name, so a new model is named after its skinId.
 */
#include "game/composition/GunDragPanelBase.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/scene/Renderers.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunDragPanelBase);

namespace {
constexpr engine::Vec3 kUp{0, 1, 0};

// A model that the content does not have is left out rather than reported each refresh.
engine::GameObject* InstantiateIfPresent(const std::string& path, engine::Transform* parent) {
    if (!engine::Resources::Find(path, {".json"})) return nullptr;
    auto tmpl = engine::Resources::LoadTemplate(path);
    return tmpl ? engine::Instantiate(tmpl, parent) : nullptr;
}

// Models are drawn with the interface's own pictures of the gun or charm.
void Paint(engine::GameObject* model, const char* atlas, const std::string& sprite) {
    if (auto* renderer = model->GetComponentInChildren<engine::SpriteRenderer>())
        renderer->SetSprite(atlas, sprite);
}
}  // namespace

void GunDragPanelBase::Configure(const engine::Props& props) {
    offset = props.Float("offset", offset);
    isOnlyShow = props.Bool("isOnlyShow", isOnlyShow);
}

// Without a camera or its PrefRoot, _parent stays empty, and Start and RefreshTarget then do
// nothing.
void GunDragPanelBase::Awake() {
    if (engine::GameObject* camera = GunLayerManager::prefCamera()) {
        if (engine::Transform* root = camera->transform()->Find("PrefRoot")) {
            _parent = engine::Ref<engine::Transform>(root);
            _prefAni = engine::Ref<engine::Animator>(root->gameObject()->GetComponent<engine::Animator>());
        }
    }
}

void GunDragPanelBase::Start() {
    // Lets OnEnable act from now on; the first showing is handled by Start itself.
    _started = true;
    if (!_parent) return;
    if (isOnlyShow) {
        const GunData* best = GunCompositionUtil::GetCurMaxGunData();
        if (best) {
            // Reuses the model that another panel has placed under the same root, so the gun does
            // not appear twice.
            if (engine::Transform* model = _parent->Find(best->skinId)) {
                _target = engine::Ref<engine::Transform>(model);
            } else if (engine::GameObject* made =
                           InstantiateIfPresent("Prefabs/GunUI/" + best->skinId, _parent.get())) {
                // The board that keeps the model is not up (the pop-up came from elsewhere).
                made->SetName(best->skinId);
                Paint(made, "Atlas/gun", best->skinId);
                _target = engine::Ref<engine::Transform>(made->transform());
                // Marks the model as this panel's own, so OnDestroy destroys it instead of handing
                // it back.
                _madeTarget = true;
            }
            // A borrowed model may have been hidden by its owner's OnDisable. The flag makes
            // OnDestroy hide it again.
            if (_target && !_target->gameObject()->activeSelf()) {
                _target->gameObject()->SetActive(true);
                _wokeTarget = true;
            }
        }
        StartRoutine(StartTurning());
        return;
    }
    RefreshTarget();
    if (engine::GameObject* fx = InstantiateIfPresent("Prefabs/Effect/ui_basefx", _parent.get()))
        _effect = engine::Ref<engine::GameObject>(fx);
}

void GunDragPanelBase::RefreshTarget() {
    if (isOnlyShow || !_parent) return;
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    if (!best) return;
    // An unchanged skin keeps its model, and with it the angle the player has turned it to.
    if (!_target || _target->gameObject()->name() != best->skinId) {
        if (_target) engine::Destroy(_target->gameObject());
        _target = {};
        // The charm hangs below the old model and goes with it, so its reference must be dropped
        // as well.
        _charmObj = {};
        if (engine::GameObject* model =
                InstantiateIfPresent("Prefabs/GunUI/" + best->skinId, _parent.get())) {
            model->SetName(best->skinId);
            Paint(model, "Atlas/gun", best->skinId);
            _target = engine::Ref<engine::Transform>(model->transform());
        }
    }
    // Runs even when the model stays, so a newly chosen charm appears without a new gun.
    PlaceCharm();
}

// Hangs the chosen charm on the model's charm_root. A model without children or without that
// anchor is left as it is.
void GunDragPanelBase::PlaceCharm() {
    const std::string charm = GunGameData::CharmSkinId();
    if (!_target || charm.empty() || _target->childCount() == 0) return;
    engine::Transform* anchor = _target->GetChild(0)->Find("gun/root/charm_root");
    if (!anchor) return;
    // The old charm goes before the new one is made, so two never hang on the anchor.
    if (_charmObj) engine::Destroy(_charmObj.get());
    _charmObj = {};
    if (engine::GameObject* obj = InstantiateIfPresent("Prefabs/Charm/" + charm, anchor)) {
        Paint(obj, "Atlas/charm", charm);
        _charmObj = engine::Ref<engine::GameObject>(obj);
    }
}

void GunDragPanelBase::OnEnable() {
    if (isOnlyShow || !_started) return;
    // The best gun may have changed while the panel was hidden, so the model is updated before it
    // is shown.
    RefreshTarget();
    if (_target) _target->gameObject()->SetActive(true);
    if (_effect) _effect->SetActive(true);
}

// The model and effect stand under the camera's root, not under this panel, so hiding the panel
// does not hide them.
void GunDragPanelBase::OnDisable() {
    if (isOnlyShow) return;
    if (_target) _target->gameObject()->SetActive(false);
    if (_effect) _effect->SetActive(false);
}

void GunDragPanelBase::OnBeginDrag(engine::PointerEventData& data) {
    _initPos = data.position;
    // Starting from the press position keeps the first OnDrag from making the gun jump.
    _curPos = data.position;
}

void GunDragPanelBase::OnDrag(engine::PointerEventData& data) {
    const float moved = data.position.x - _curPos.x;
    _curPos = data.position;
    if (!_target) return;
    // Multiplying from the left turns the gun about the world's up axis, however it is tilted.
    // With an offset of 0.5, a move of 10 pixels to the right turns it by -5.
    _target->SetRotation(engine::Quat::AngleAxis(offset * -moved, kUp) * _target->rotation());
}

engine::Routine GunDragPanelBase::StartTurning() {
    co_await engine::Seconds(0.5f);
    // Must be taken before the spin begins, as OnDestroy puts a borrowed model back to this
    // rotation.
    if (_target) _initRotation = _target->localRotation();
    _isRotate = true;
}

void GunDragPanelBase::Update() {
    if (!_isRotate || !_target) return;
    // Multiplying from the right turns about the model's own up axis. The step is fixed per call,
    // so the speed follows the frame rate.
    _target->SetLocalRotation(_target->localRotation() * engine::Quat::AngleAxis(1, kUp));
}

void GunDragPanelBase::OnDestroy() {
    if (isOnlyShow) {
        _isRotate = false;
        if (_target && _madeTarget) {
            engine::Destroy(_target->gameObject());
        } else if (_target) {
            // A borrowed model goes back to its owner at the root's origin, with its former
            // rotation.
            _target->SetLocalPosition({});
            _target->SetLocalRotation(_initRotation);
            if (_wokeTarget) _target->gameObject()->SetActive(false);
        }
        return;
    }
    // Both live outside this panel's own objects, so they must be destroyed explicitly.
    if (_target) engine::Destroy(_target->gameObject());
    if (_effect) engine::Destroy(_effect.get());
}
