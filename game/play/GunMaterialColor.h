// Tints one element of the play scene (particles, trail, mesh, line, sprite, UI image, backdrop
// fluid target) with the session's current colour, and again whenever the colour changes.
// Settings come from the template; registered with GunMaterialColorManager. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Material;
class SpriteRenderer;
}  // namespace engine

enum class BianSeType : int32_t {
    Particle = 0,
    Trail = 1,
    Mesh = 2,
    SpriteRender = 3,
    Target = 4,
    line = 5,
    Image = 6
};
// eCull behaves as eNormal.
enum class eAlphaType : int32_t { eNormal = 0, eOnly = 1, eCull = 2 };

// The backdrop's fluid effect. The game sets its target colour; what shows is a wash over the
// whole backdrop (the sprite of the child "fluid") that flows from its current colour toward the
// backdrop's own shade mixed with the target by `mix`, at `flow` per second.
class GunFluidTarget : public engine::Component {
public:
    engine::Color color = engine::Color::White();
    float mix = 0.35f;
    float flow = 2.5f;
    // The pace with reduce flashing on.
    static constexpr float kCalmFlow = 0.4f;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Update() override;

private:
    engine::Color base_;
    engine::Ref<engine::SpriteRenderer> wash_;
    bool calm_ = false;  // reduce flashing, read when the backdrop is made
};

class GunMaterialColor : public engine::Component {
public:
    BianSeType bianSeType = BianSeType::Mesh;
    bool isCanBeManager = true;
    std::vector<engine::Color> listColors;
    bool isMaterial = false;
    std::string _Color;
    eAlphaType _alphaType = eAlphaType::eNormal;
    std::vector<engine::Material*> _materials;
    float _alpha = 1;

    void SetColor(engine::Color colour, eAlphaType alphaType);

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnEnable() override;

private:
    bool registered_ = false;
};
