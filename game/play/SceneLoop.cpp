/*
 * Moves one corridor piece, chosen by _isFirst, each time a body tagged "Player" enters the
 * trigger.
 */
#include "game/play/SceneLoop.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/scene/Colliders.h"

ENGINE_COMPONENT(SceneLoop);

void SceneLoop::Configure(const engine::Props& props) {
    _isFirst = props.Bool("_isFirst", _isFirst);
}

void SceneLoop::Awake() {
    loop1 = FindChild<engine::Transform>("loop1");
    loop2 = FindChild<engine::Transform>("loop2");
    // Measured once, before any jump changes the distance. Pieces at z = 0 and z = 40 give 40,
    // which each trigger then adds.
    _loopZ = loop2->localPosition().z - loop1->localPosition().z;
}

void SceneLoop::OnTriggerEnter(engine::BoxCollider* other) {
    if (!other || !other->gameObject()->CompareTag("Player")) return;
    engine::Transform* piece = _isFirst ? loop1 : loop2;
    _pos = piece->localPosition();
    _pos.z += _loopZ;
    piece->SetLocalPosition(_pos);
}
