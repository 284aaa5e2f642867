// The base of every screen and pop-up: a component on the root of a layer template that knows
// which layer it is, how the manager places it (mOpenMode) and what Close does (mCloseMode).
// Created by GunLayerManager::ShowLayer; owned by its GameObject. Main thread only.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "game/resource/GunConsts.h"

// Where ShowLayer puts a new layer.
enum class eLayerOpen : int32_t { Normal = 0, Second = 1, PopUp = 2, Child = 3 };
// What Close does: Normal destroys the layer, Hide only deactivates it.
enum class eLayerClose : int32_t { Normal = 0, Hide = 1 };

class LayerBase : public engine::Component {
public:
    GunConsts::Layer mLayer = GunConsts::Layer::GunLoadLayer;
    eLayerOpen mOpenMode = eLayerOpen::Normal;
    eLayerClose mCloseMode = eLayerClose::Normal;

    // An empty hook kept for layers that want one.
    virtual void Active() {}
    virtual void Close();

protected:
    // The activation hook: runs on creation and on every re-show. Overrides call the base first.
    void OnEnable() override;
    void Configure(const engine::Props& props) override;
};
