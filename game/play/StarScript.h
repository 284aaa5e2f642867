// A bonus star pickup: touching it adds one star to the play. Pooled; owned by its GameObject.
// Main thread only.
#pragma once
#include "game/play/CreateObjScriptBase.h"

class StarScript : public CreateObjScriptBase {
protected:
    void OnTriggerEnter2D(engine::Collider2D* other) override;
};
