// What the world part of a scene draws: sprites, particle effects, trails, lines and meshes, each
// with the plain state a renderer reads. Renderer is their base (enabled flag, sorting, material).
// Owned by their GameObjects. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/SpriteAtlas.h"
#include "engine/core/Component.h"
#include "engine/scene/Material.h"

namespace engine {

class Renderer : public Component {
public:
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";

    // The shared material; material() makes this renderer's own copy on first use (so tinting one
    // block does not tint them all).
    std::shared_ptr<Material> sharedMaterial;
    Material* material();

protected:
    void Configure(const Props& props) override;

private:
    bool ownsMaterial_ = false;
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    bool SetSprite(const std::string& atlasPath, const std::string& name);

protected:
    void Configure(const Props& props) override;
};

class MeshRenderer : public Renderer {
public:
    std::string mesh;  // resource path or a built-in shape name ("Quad", "Cube")

protected:
    void Configure(const Props& props) override;
};

// A particle effect as the game drives it: start colour, play and stop. A non-looping effect stops
// by itself after its duration; playOnAwake effects start when their object wakes.
class ParticleSystem : public Component {
public:
    Color startColor = Color::White();
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    float simulationSpeed = 1;

    void Play();
    void Stop();
    void Clear() { time_ = 0; }
    bool isPlaying() const { return playing_; }
    bool isStopped() const { return !playing_; }
    float time() const { return time_; }
    // Where this burst's sparks fly; a new one for every start, counted, so a run stepped the
    // same way draws the same sparks.
    uint32_t seed() const { return seed_; }

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void Update() override;

private:
    bool playing_ = false;
    float time_ = 0;
    uint32_t seed_ = 0;
};

// A fading ribbon behind a moving object: the world positions it passed within `time` seconds.
class TrailRenderer : public Renderer {
public:
    float time = 0.5f;
    float startWidth = 1, endWidth = 0;
    Color startColor = Color::White(), endColor{1, 1, 1, 0};
    bool emitting = true;
    float minVertexDistance = 0.1f;

    int positionCount() const { return static_cast<int>(points_.size()); }
    Vec3 GetPosition(int i) const { return points_[static_cast<size_t>(i)].position; }
    void Clear() { points_.clear(); }

protected:
    void Configure(const Props& props) override;
    void LateUpdate() override;

private:
    struct Point {
        Vec3 position;
        float born;
    };
    std::vector<Point> points_;
};

class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    float startWidth = 1, endWidth = 1;
    Color startColor = Color::White(), endColor = Color::White();
    bool useWorldSpace = true;
    bool loop = false;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void SetPosition(int i, Vec3 p);
    Vec3 GetPosition(int i) const { return positions.at(static_cast<size_t>(i)); }

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
