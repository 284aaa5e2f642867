/*
 * Handles the player's touch of a star: shows the hit effect where the star is, collects the star,
 * then raises the play's count and passes it to the HUD.
 */
#include "game/play/StarScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/base/PoolManager.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"

ENGINE_COMPONENT(StarScript);

void StarScript::OnTriggerEnter2D(engine::Collider2D* other) {
    if (_isDisable || !IsPlayer(other)) return;
    // "Star_Hit" carries its own return timer.
    if (engine::GameObject* fx = PoolManager::CreatePref("Star_Hit", "Prefabs/Effect"))
        fx->transform()->SetPosition(transform()->position());
    Collect();
    GunGameScene* scene = _play.get();
    // Raised before it is read: with 2 stars so far the HUD gets 3.
    const int stars = scene ? ++scene->session.GetGameStarCnt : 0;
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->GetStar(stars);
}
