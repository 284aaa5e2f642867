// Keeps its object (the root it hangs under) alive across scene changes. Owned by that object;
// main thread only.
#pragma once
#include "engine/core/Component.h"

class NoDestroyComponent : public engine::Component {
protected:
    void Awake() override;
};
