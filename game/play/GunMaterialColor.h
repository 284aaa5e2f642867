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
}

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

// The backdrop's fluid effect: only its target colour matters to the game.
class GunFluidTarget : public engine::Component {
public:
    engine::Color color = engine::Color::White();

protected:
    void Configure(const engine::Props& props) override;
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
