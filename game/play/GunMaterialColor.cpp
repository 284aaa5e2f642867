/*
 * Tints one scene object to the play's current colour, whichever kind of component draws it.
 * Template properties pick the kind, Awake enrols the object with the manager when allowed and
 * looks for a material, and OnEnable pulls the colour from the running scene. SetColor then writes
 * either the RGB or the alpha, never both in one call. For the Target kind it only moves a goal,
 * towards which the fluid target's Update eases its sprite frame by frame.
 */
#include "game/play/GunMaterialColor.h"

#include <algorithm>
#include <string_view>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/scene/Material.h"
#include "engine/scene/Renderers.h"
#include "engine/ui/Image.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunMaterialColorManager.h"

ENGINE_COMPONENT(GunMaterialColor);
ENGINE_COMPONENT(GunFluidTarget);

namespace {

// Kinds are written by name ("SpriteRender") or by value (3) in templates.
int ReadKind(const engine::Props& p, const char* key, std::initializer_list<std::string_view> names,
             int fallback) {
    if (!p.Has(key)) return fallback;
    // A value that is not a number makes Int throw; the error is swallowed so that the value can
    // be tried as a name.
    try {
        return p.Int(key);
    } catch (const engine::ContentError&) {
    }
    const std::string s = p.String(key);
    // The position of a name becomes the enum value, so a caller's list must keep its enum's
    // order: "Mesh" gives 2.
    int i = 0;
    for (std::string_view n : names) {
        if (s == n) return i;
        ++i;
    }
    throw engine::ContentError(p.context() + ": unknown " + key + " '" + s + "'");
}

engine::Color Rgb(engine::Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

}  // namespace

void GunFluidTarget::Configure(const engine::Props& props) {
    color = props.GetColor("color", color);
    mix = props.Float("mix", mix);
    flow = props.Float("flow", flow);
    // Kept apart because SetColor overwrites color later, while the blend in Update still needs
    // the configured starting colour.
    base_ = color;
}

void GunFluidTarget::Awake() {
    // Read once, so a later change of the setting does not reach a target that is already awake.
    calm_ = GunGameData::ReduceFlashing();
    if (auto* wash = TryFindChild<engine::SpriteRenderer>("fluid")) {
        wash_ = engine::Ref<engine::SpriteRenderer>(wash);
        wash->color = base_;
    }
}

void GunFluidTarget::Update() {
    engine::SpriteRenderer* wash = wash_.get();
    if (!wash) return;
    // A mix of 0.25 puts the goal a quarter of the way from base_ to color. The alpha of this
    // blend is dropped; the wash follows color.a instead.
    const engine::Color goal = engine::Color::Lerp(base_, {color.r, color.g, color.b, 1}, mix);
    // With reduce flashing the wash takes seconds, not a fraction of one, to reach a new colour.
    const float pace = calm_ ? std::min(flow, kCalmFlow) : flow;
    // The share of the remaining gap closed this frame: pace 2 over 0.05 s gives 0.1. The cap at 1
    // keeps a long frame from overshooting the goal.
    const float k = std::min(1.f, pace * engine::Time::deltaTime());
    wash->color = engine::Color::Lerp(wash->color, {goal.r, goal.g, goal.b, color.a}, k);
}

void GunMaterialColor::Configure(const engine::Props& props) {
    bianSeType = static_cast<BianSeType>(ReadKind(
        props, "bianSeType", {"Particle", "Trail", "Mesh", "SpriteRender", "Target", "line", "Image"},
        static_cast<int>(bianSeType)));
    _alphaType = static_cast<eAlphaType>(
        ReadKind(props, "_alphaType", {"eNormal", "eOnly", "eCull"}, static_cast<int>(_alphaType)));
    isCanBeManager = props.Bool("isCanBeManager", isCanBeManager);
    isMaterial = props.Bool("isMaterial", isMaterial);
    _Color = props.String("_Color", "_Color");
    if (props.Has("listColors")) listColors = props.ColorList("listColors");
}

void GunMaterialColor::Awake() {
    // The flag keeps a repeated Awake from listing the object twice.
    if (isCanBeManager && !registered_) {
        registered_ = true;
        GunMaterialColorManager::list.emplace_back(this);
    }
    // Trails, meshes and lines tint the material of the renderer they sit beside.
    if (_materials.empty()) {
        if (auto* r = GetComponent<engine::Renderer>()) {
            if (engine::Material* m = r->material()) _materials.push_back(m);
        }
    }
}

void GunMaterialColor::OnEnable() {
    auto* scene = GunGameScene::instance.get();
    if (!scene) return;
    // With eOnly the first call sets alpha to 0 and the second, which writes RGB alone, leaves it
    // there, so the object starts transparent. Otherwise alpha is untouched and the second call
    // replaces the black.
    _alpha = _alphaType == eAlphaType::eOnly ? 0.f : 1.f;
    SetColor({0, 0, 0, _alpha}, _alphaType);
    SetColor(scene->GetCurColor(), eAlphaType::eNormal);
}

void GunMaterialColor::SetColor(engine::Color colour, eAlphaType alphaType) {
    const bool rgb = alphaType != eAlphaType::eOnly;
    if (rgb) {
        if (auto* scene = GunGameScene::instance.get()) {
            // The object's own palette beats the colour passed in. With three entries, index 2
            // takes the last, while 3 or a negative index keeps the caller's colour.
            const int index = scene->GetCurColorIndex();
            if (index >= 0 && static_cast<size_t>(index) < listColors.size())
                colour = listColors[static_cast<size_t>(index)];
        }
    }
    auto tintMaterials = [&] {
        for (engine::Material* m : _materials) {
            if (!m) continue;
            const engine::Color cur = m->GetColor(_Color);
            m->SetColor(_Color, rgb ? Rgb(colour, cur.a) : engine::Color{cur.r, cur.g, cur.b, colour.a});
        }
    };
    switch (bianSeType) {
        case BianSeType::Particle: {
            auto* ps = GetComponent<engine::ParticleSystem>();
            if (!ps) return;
            const engine::Color cur = ps->startColor;
            ps->startColor = rgb ? Rgb(colour, cur.a) : engine::Color{cur.r, cur.g, cur.b, colour.a};
            if (isMaterial) tintMaterials();
            break;
        }
        case BianSeType::Trail:
        case BianSeType::Mesh:
        case BianSeType::line:
            tintMaterials();
            break;
        case BianSeType::SpriteRender: {
            auto* sr = GetComponent<engine::SpriteRenderer>();
            if (!sr) return;
            sr->color = rgb ? Rgb(colour, sr->color.a)
                            : engine::Color{sr->color.r, sr->color.g, sr->color.b, colour.a};
            break;
        }
        case BianSeType::Target: {
            auto* t = GetComponent<GunFluidTarget>();
            if (!t) return;
            if (rgb)
                t->color = Rgb(colour, t->color.a);
            else
                t->color.a = colour.a;
            break;
        }
        case BianSeType::Image: {
            auto* img = GetComponent<engine::Image>();
            if (!img) return;
            img->color = rgb ? Rgb(colour, img->color.a)
                             : engine::Color{img->color.r, img->color.g, img->color.b, colour.a};
            break;
        }
    }
}
