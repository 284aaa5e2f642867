// The first scene's start-up: opens the start-up loading screen as soon as the scene exists.
// Lives on the "Boot" object of Scenes/Main, owned by it; `s_instance` records the live one.
// Main thread only.
#pragma once
#include "engine/core/Component.h"

class InitComponent : public engine::Component {
public:
    static inline engine::Ref<InitComponent> s_instance;

protected:
    void Awake() override;
};
