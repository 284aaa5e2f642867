// The base of every screen and pop-up: a component on the root of a layer template that knows
// which layer it is, how the manager places it (mOpenMode) and what Close does (mCloseMode).
// Created by GunLayerManager::ShowLayer; owned by its GameObject. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "game/base/GunConsts.h"
#include "game/ui/IBackHandler.h"

// Where ShowLayer puts a new layer.
enum class eLayerOpen : int32_t { Normal = 0, Second = 1, PopUp = 2, Child = 3 };
// What Close does: Normal destroys the layer, Hide only deactivates it.
enum class eLayerClose : int32_t { Normal = 0, Hide = 1 };

class LayerBase : public engine::Component, public IBackHandler {
public:
    GunConsts::Layer mLayer = GunConsts::Layer::GunLoadLayer;
    eLayerOpen mOpenMode = eLayerOpen::Normal;
    eLayerClose mCloseMode = eLayerClose::Normal;
    // The button the back key presses (template "mBackButton", a child path): a pop-up's close,
    // a screen's way back. Empty: the layer does not take the back key.
    std::string mBackButton;

    // An empty hook kept for layers that want one.
    virtual void Active() {}
    virtual void Close();
    // The back key reached this layer (the topmost one first, see GunBackKey); true when the
    // layer used it. The base presses mBackButton when it is showing, and keeps the key from the
    // layers below while it is not (a pop-up whose close button has not come up yet).
    bool OnBack() override;

protected:
    // The activation hook: runs on creation and on every re-show. Overrides call the base first.
    void OnEnable() override;
    void Configure(const engine::Props& props) override;
};
