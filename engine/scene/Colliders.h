// Trigger contacts. Collider2D (a box or a circle in the x/y plane) calls OnTriggerEnter2D and
// OnTriggerExit2D on the components of both objects when two of them, at least one a trigger, start
// or stop overlapping; BoxCollider does the same in 3-D (OnTriggerEnter) for bodies whose tag is in
// its `contactTags` (all tags when empty). Contacts are found once per frame in the Animation stage,
// after Update and the tweens have moved things. Owned by their GameObjects. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Collider2D : public Component {
public:
    enum class Shape { Box, Circle };
    Shape shape = Shape::Box;
    bool isTrigger = true;
    Vec2 offset{};
    Vec2 size{1, 1};      // box
    float radius = 0.5f;  // circle

    // World-space bounds of the shape (scaled by the object's lossy scale; rotation ignored).
    Rect WorldBounds() const;
    bool Overlaps(const Collider2D& other) const;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class BoxCollider : public Component {
public:
    bool isTrigger = true;
    Vec3 center{};
    Vec3 size{1, 1, 1};
    std::vector<std::string> contactTags;

    void WorldBounds(Vec3& min, Vec3& max) const;
    bool Overlaps(const BoxCollider& other) const;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class ContactSystem {
public:
    // Finds new and ended contacts now and calls the handlers (the frame does this by itself).
    static void Step();
    static int activeContactCount();
};

}  // namespace engine
