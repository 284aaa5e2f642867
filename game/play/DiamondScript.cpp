/*
 * Turns the player's touch of a pickup into a pooled hit effect at its position, a sound, one more
 * diamond on the play's count and a HUD refresh.
 */
#include "game/play/DiamondScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/PoolManager.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"

ENGINE_COMPONENT(DiamondScript);

void DiamondScript::OnTriggerEnter2D(engine::Collider2D* other) {
    if (_isDisable || !IsPlayer(other)) return;
    engine::GameObject* fx = PoolManager::CreatePref("Diamond_Hit", "Prefabs/Effect");
    if (fx) fx->transform()->SetPosition(transform()->position());
    _effect = engine::Ref<engine::GameObject>(fx);
    // The play, the audio and the HUD are each checked for null, so the other steps still run
    // without one.
    GunGameScene* scene = _play.get();
    // Hidden by Collect below; the effect goes back through the session, which outlives this frame.
    if (scene && fx) scene->ReturnLater(fx, 1.f);
    Collect();
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound("_inGameDiamond", 1);
    if (scene) scene->diamondCount += 1;
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->RefreshDiamondShow();
}
