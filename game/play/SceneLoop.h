// Corridor decoration: when the player's body touches it, one of its two pieces jumps forward by
// their spacing, so the corridor never runs out. Part of the scene template; main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

class SceneLoop : public engine::Component {
public:
    engine::Transform* loop1 = nullptr;
    engine::Transform* loop2 = nullptr;
    bool _isFirst = true;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnTriggerEnter(engine::BoxCollider* other) override;

private:
    float _loopZ = 0;
    engine::Vec3 _pos{};
};
