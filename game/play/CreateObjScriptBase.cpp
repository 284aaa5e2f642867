/*
 * Shared life of a pickup: InitData readies it for an entry, places it and joins it to its group
 * in CreateObjManager. Collect hides the one taken and has the manager call SetDisable on the
 * rest.
 */
#include "game/play/CreateObjScriptBase.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/Renderers.h"
#include "game/play/CreateObjManager.h"
#include "game/play/GunNodeTable.h"

void CreateObjScriptBase::Awake() {
    _renderer = GetComponent<engine::SpriteRenderer>();
    if (!_renderer) _renderer = TryFindChild<engine::SpriteRenderer>("sprite");
}

void CreateObjScriptBase::InitData(const NodeData& nodeData, int index, engine::Ref<GunGameScene> play) {
    _nodeData = nodeData;
    _play = play;
    // A pooled pickup may come back greyed out, so the flag and the opacity are both restored.
    _isDisable = false;
    if (_renderer) _renderer->color.a = 1;
    InitShow(index);
    // Comes after _nodeData is stored, since the manager reads its index to choose the group.
    CreateObjManager::Instance().AddCreateObj(this);
}

void CreateObjScriptBase::InitShow(int /*index*/) {
    engine::Vec3 p = transform()->localPosition();
    // At speed 5, an entry at time 2 sits at y 10; x and z are kept.
    p.y = GunNodeTable::Instance()->speed * _nodeData.time;
    transform()->SetLocalPosition(p);
}

void CreateObjScriptBase::SetDisable() {
    if (_renderer) _renderer->color.a = 0.3f;
    _isDisable = true;
}

void CreateObjScriptBase::OnTriggerEnter2D(engine::Collider2D* /*other*/) {}

void CreateObjScriptBase::Collect() {
    gameObject()->SetActive(false);
    CreateObjManager::Instance().ColiderCreateObj(this);
}

bool CreateObjScriptBase::IsPlayer(engine::Collider2D* other) {
    return other && other->gameObject()->CompareTag("Player");
}
