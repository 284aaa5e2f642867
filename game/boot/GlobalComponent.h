// Puts the whole process under the en-US culture before the first frame, so every number the
// game prints or parses uses "." for decimals and "," between digit groups whatever the machine's
// locale says. Lives on a persistent object of the first scene; main thread only.
#pragma once
#include "engine/core/Component.h"

class GlobalComponent : public engine::Component {
public:
    static inline engine::Ref<GlobalComponent> s_instance;
    static constexpr const char* kCulture = "en-US";

protected:
    void Awake() override;
    void Start() override;
};
