// A flying star of the HUD: moves to the current star slot over `time` seconds once created.
// Created by the HUD from its star template; owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"

class GunStarItem : public engine::Component {
public:
    float time = 0.5f;

protected:
    void Configure(const engine::Props& props) override;
    void Start() override;
    void Update() override;
};
