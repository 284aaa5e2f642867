/*
 * Starts one move toward the slot that is current at Start; the target is read once, so a later
 * change of slot does not redirect the star.
 */
#include "game/play/GunStarItem.h"

#include "engine/anim/Tween.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Time.h"
#include "game/play/GunGameUILayer.h"

ENGINE_COMPONENT(GunStarItem);

void GunStarItem::Configure(const engine::Props& props) {
    time = props.Float("time", time);
}

void GunStarItem::Start() {
    auto* hud = GunGameUILayer::s_instance.get();
    engine::Transform* slot = hud ? hud->GetCurStar() : nullptr;
    if (slot) engine::DOMove(transform(), slot->position(), time);
}

void GunStarItem::Update() {
    // Start has already passed the full duration to the tween.
    time -= engine::Time::deltaTime();
}
