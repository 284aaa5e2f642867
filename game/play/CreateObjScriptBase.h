// Pickups the gun collects by touching them (diamonds, bonus stars): the shared base stores the
// entry, places the pickup at time × speed and can be greyed out when a sibling of the same entry
// was taken. Created for a play, which hands itself in; pooled with their templates; owned by
// their GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "game/beatmap/NodeData.h"

namespace engine {
class Collider2D;
class SpriteRenderer;
}  // namespace engine
class GunGameScene;

class CreateObjScriptBase : public engine::Component {
public:
    void InitData(const NodeData& nodeData, int index, engine::Ref<GunGameScene> play);
    virtual void InitShow(int index);
    const NodeData& GetData() const { return _nodeData; }
    void SetDisable();
    bool isDisable() const { return _isDisable; }

protected:
    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    // Hides the pickup and greys its siblings: the common part of every collection.
    void Collect();
    // Only the gun's aim collects (its touch body is tagged "Player").
    static bool IsPlayer(engine::Collider2D* other);

    NodeData _nodeData;
    engine::Ref<GunGameScene> _play;  // the play this pickup belongs to
    engine::SpriteRenderer* _renderer = nullptr;
    bool _isDisable = false;
};
