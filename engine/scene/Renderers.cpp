/*
 * Fills the drawable components from content and runs the two that change by themselves, particle
 * effects and trails. A renderer's Configure lets the base class read sorting and material first,
 * then reads its own keys with the current value as fallback, so an absent key keeps the default.
 * Particle effects keep a clock and a seed, trails a list of aging points; nothing here draws.
 */
#include "engine/scene/Renderers.h"

#include "engine/anim/AnimatedAlpha.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

ENGINE_COMPONENT_AS(engine::SpriteRenderer, SpriteRenderer);
ENGINE_COMPONENT_AS(engine::MeshRenderer, MeshRenderer);
ENGINE_COMPONENT_AS(engine::ParticleSystem, ParticleSystem);
ENGINE_COMPONENT_AS(engine::TrailRenderer, TrailRenderer);
ENGINE_COMPONENT_AS(engine::LineRenderer, LineRenderer);
// Registered during static initialisation. The pointer handed out leads into the component itself,
// so it is good only while that SpriteRenderer lives; an object without one gives null.
static const bool spriteFades =
    engine::RegisterAnimatedAlpha(engine::kAlphaSpriteRenderer, [](engine::GameObject& g) {
        auto* sprite = g.GetComponent<engine::SpriteRenderer>();
        return sprite ? &sprite->color.a : nullptr;
    });

namespace engine {

Material* Renderer::material() {
    if (!ownsMaterial_) {
        // The copy replaces the shared pointer in this renderer alone; the others keep the old
        // material. Without a material an empty one is made, so the result is never null.
        sharedMaterial =
            sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return sharedMaterial.get();
}

void Renderer::Configure(const Props& p) {
    sortingOrder = p.Int("sortingOrder", sortingOrder);
    sortingLayerName = p.String("sortingLayerName", sortingLayerName);
    if (p.Has("material")) sharedMaterial = Material::FromProps(p.Child("material"));
}

bool SpriteRenderer::SetSprite(const std::string& atlasPath, const std::string& name) {
    // Cleared first, so a missing atlas or an unknown name leaves no sprite rather than the
    // previous one.
    sprite.reset();
    if (auto atlas = SpriteAtlas::Load(atlasPath)) sprite = atlas->GetSprite(name);
    return sprite != nullptr;
}

void SpriteRenderer::Configure(const Props& p) {
    Renderer::Configure(p);
    color = p.GetColor("color", color);
    flipX = p.Bool("flipX", flipX);
    flipY = p.Bool("flipY", flipY);
    if (p.Has("sprite") && !SetSprite(p.String("atlas"), p.String("sprite"))) {
        throw ContentError(p.context() + ": no sprite '" + p.String("sprite") + "' in atlas '" +
                           p.String("atlas") + "'");
    }
}

void MeshRenderer::Configure(const Props& p) {
    Renderer::Configure(p);
    mesh = p.String("mesh", mesh);
}

void ParticleSystem::Configure(const Props& p) {
    startColor = p.GetColor("startColor", startColor);
    duration = p.Float("duration", duration);
    loop = p.Bool("loop", loop);
    playOnAwake = p.Bool("playOnAwake", playOnAwake);
    simulationSpeed = p.Float("simulationSpeed", simulationSpeed);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // One counter serves all effects, so a seed depends on the order of starts. The product wraps
    // at 32 bits: the first start gives 2654435761, the second 1013904226. Play on a running
    // effect changes neither clock nor seed.
    static uint32_t bursts = 0;
    if (!playing_) {
        time_ = 0;
        seed_ = ++bursts * 2654435761u;
    }
    playing_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
}

void ParticleSystem::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime() * simulationSpeed;
    // With duration 1 and simulationSpeed 2 the effect ends after half a second. A looping one
    // keeps counting past its duration.
    if (!loop && time_ >= duration) playing_ = false;
}

void TrailRenderer::Configure(const Props& p) {
    Renderer::Configure(p);
    time = p.Float("time", time);
    startWidth = p.Float("startWidth", startWidth);
    endWidth = p.Float("endWidth", endWidth);
    startColor = p.GetColor("startColor", startColor);
    endColor = p.GetColor("endColor", endColor);
    emitting = p.Bool("emitting", emitting);
    minVertexDistance = p.Float("minVertexDistance", minVertexDistance);
}

void TrailRenderer::LateUpdate() {
    float now = Time::time();
    // Runs before the emitting check, so a trail that stopped emitting still fades out.
    std::erase_if(points_, [&](const Point& pt) { return now - pt.born > time; });
    if (!emitting) return;
    Vec3 here = transform()->position();
    // Distance is taken from the last recorded point, not the last frame, so slow movement adds
    // up: at 0.04 a frame and a minimum of 0.1, every third frame records a point.
    if (points_.empty() || Vec3::Distance(points_.back().position, here) >= minVertexDistance) {
        points_.push_back({here, now});
    }
}

void LineRenderer::SetPosition(int i, Vec3 p) {
    // An index out of range is ignored and the list never grows here; SetPositionCount makes the
    // room.
    if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

void LineRenderer::Configure(const Props& p) {
    Renderer::Configure(p);
    startWidth = p.Float("startWidth", startWidth);
    endWidth = p.Float("endWidth", endWidth);
    startColor = p.GetColor("startColor", startColor);
    endColor = p.GetColor("endColor", endColor);
    useWorldSpace = p.Bool("useWorldSpace", useWorldSpace);
    loop = p.Bool("loop", loop);
    // "positions": [x0, y0, z0, x1, y1, z1, ...]
    auto flat = p.FloatList("positions");
    // An incomplete last group is dropped: seven numbers give two points. Adding to i instead of
    // subtracting from the size keeps an empty list from wrapping round.
    for (size_t i = 0; i + 2 < flat.size(); i += 3) positions.push_back({flat[i], flat[i + 1], flat[i + 2]});
}

}  // namespace engine
