// What the skin panel asks of the play around it: previewing and wearing skins on the gun, the gun's
// draw animation, and the HUD's panel toggle and start. The play's HUD implements it (or hands an
// adapter) when it creates the panel; it outlives the panel. Main thread only.
#pragma once
#include <string>

#include "game/table/SkinData.h"

class ISkinPanelHost {
public:
    virtual ~ISkinPanelHost() = default;
    // The session's gun skin and charm; "" puts on the equipped one.
    virtual void SetPlayerSkin(const std::string& skinId) = 0;
    virtual void SetPlayCharmSkin(const std::string& skinId) = 0;
    // The gun's own charm and muzzle flash.
    virtual void SetCharm(const std::string& skinId) = 0;
    virtual void SetBulletEffect(const std::string& muzzleEffectName) = 0;
    virtual void PlayAni(const std::string& aniName) = 0;
    // The HUD's skin button: opens or closes the panel on that kind.
    virtual void SkinBtnClick(eSkinType skinType) = 0;
    // The HUD's start of the song.
    virtual void StartGame() = 0;
};
