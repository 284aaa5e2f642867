// A diamond pickup: touching it adds one to the play's diamonds, with its effect and sound.
// Pooled; owned by its GameObject. Main thread only.
#pragma once
#include "game/play/CreateObjScriptBase.h"

class DiamondScript : public CreateObjScriptBase {
protected:
    void OnTriggerEnter2D(engine::Collider2D* other) override;

private:
    engine::Ref<engine::GameObject> _effect;
};
