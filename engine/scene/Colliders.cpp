#include "engine/scene/Colliders.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

ENGINE_COMPONENT_AS(engine::Collider2D, Collider2D);
ENGINE_COMPONENT_AS(engine::BoxCollider, BoxCollider);

namespace engine {
namespace {

struct State {
    std::vector<Collider2D*> colliders2d;
    std::vector<BoxCollider*> boxes;
    std::set<std::pair<const void*, const void*>> touching2d, touching3d;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> pairs2d;
    std::vector<std::pair<Ref<BoxCollider>, Ref<BoxCollider>>> pairs3d;
    int hook = 0;
};
State& S() {
    static State s;
    if (!s.hook)
        s.hook = Engine::Instance().AddHook(FrameStage::Animation, "Contacts", [] { ContactSystem::Step(); });
    return s;
}

std::pair<const void*, const void*> Key(const void* a, const void* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

bool TagAccepted(const BoxCollider& a, const GameObject& other) {
    if (a.contactTags.empty()) return true;
    return std::find(a.contactTags.begin(), a.contactTags.end(), other.tag()) != a.contactTags.end();
}

}  // namespace

Rect Collider2D::WorldBounds() const {
    Vec3 s = transform()->lossyScale();
    Vec3 c = transform()->TransformPoint({offset.x, offset.y, 0});
    float w = shape == Shape::Box ? size.x * std::fabs(s.x)
                                  : 2 * radius * std::fmax(std::fabs(s.x), std::fabs(s.y));
    float h = shape == Shape::Box ? size.y * std::fabs(s.y) : w;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

bool Collider2D::Overlaps(const Collider2D& o) const {
    Rect a = WorldBounds(), b = o.WorldBounds();
    if (shape == Shape::Circle && o.shape == Shape::Circle) {
        float dx = (a.x + a.width / 2) - (b.x + b.width / 2),
              dy = (a.y + a.height / 2) - (b.y + b.height / 2);
        float r = a.width / 2 + b.width / 2;
        return dx * dx + dy * dy <= r * r;
    }
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

void Collider2D::Configure(const Props& p) {
    shape = p.String("shape", "Box") == "Circle" ? Shape::Circle : Shape::Box;
    isTrigger = p.Bool("isTrigger", isTrigger);
    offset = p.GetVec2("offset", offset);
    size = p.GetVec2("size", size);
    radius = p.Float("radius", radius);
}
void Collider2D::OnEnable() {
    S().colliders2d.push_back(this);
}
void Collider2D::OnDisable() {
    std::erase(S().colliders2d, this);
}

void BoxCollider::WorldBounds(Vec3& mn, Vec3& mx) const {
    Vec3 s = transform()->lossyScale();
    Vec3 c = transform()->TransformPoint(center);
    Vec3 h{std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2, std::fabs(size.z * s.z) / 2};
    mn = c - h;
    mx = c + h;
}

bool BoxCollider::Overlaps(const BoxCollider& o) const {
    Vec3 a0, a1, b0, b1;
    WorldBounds(a0, a1);
    o.WorldBounds(b0, b1);
    return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
}

void BoxCollider::Configure(const Props& p) {
    isTrigger = p.Bool("isTrigger", isTrigger);
    center = p.GetVec3("center", center);
    size = p.GetVec3("size", size);
    contactTags = p.StringList("contactTags");
}
void BoxCollider::OnEnable() {
    S().boxes.push_back(this);
}
void BoxCollider::OnDisable() {
    std::erase(S().boxes, this);
}

// Pairs are collected first and delivered after, so handlers may destroy or move colliders.
void ContactSystem::Step() {
    State& s = S();
    std::set<std::pair<const void*, const void*>> now2d, now3d;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> enter2d, exit2d;
    auto c2 = s.colliders2d;
    for (size_t i = 0; i < c2.size(); ++i) {
        for (size_t j = i + 1; j < c2.size(); ++j) {
            Collider2D *a = c2[i], *b = c2[j];
            if (a->gameObject() == b->gameObject() || (!a->isTrigger && !b->isTrigger) || !a->Overlaps(*b))
                continue;
            auto key = Key(a, b);
            now2d.insert(key);
            if (!s.touching2d.count(key)) enter2d.emplace_back(a, b);
        }
    }
    for (auto& [a, b] : s.pairs2d) {
        if (a && b && !now2d.count(Key(a.get(), b.get()))) exit2d.emplace_back(a, b);
    }
    std::vector<std::pair<Ref<BoxCollider>, Ref<BoxCollider>>> enter3d;
    auto bx = s.boxes;
    for (size_t i = 0; i < bx.size(); ++i) {
        for (size_t j = i + 1; j < bx.size(); ++j) {
            BoxCollider *a = bx[i], *b = bx[j];
            if (a->gameObject() == b->gameObject() || (!a->isTrigger && !b->isTrigger) || !a->Overlaps(*b))
                continue;
            if (!TagAccepted(*a, *b->gameObject()) || !TagAccepted(*b, *a->gameObject())) continue;
            auto key = Key(a, b);
            now3d.insert(key);
            if (!s.touching3d.count(key)) enter3d.emplace_back(a, b);
        }
    }
    s.touching2d = now2d;
    s.touching3d = now3d;
    s.pairs2d.clear();
    for (auto& k : now2d) {
        s.pairs2d.emplace_back(static_cast<Collider2D*>(const_cast<void*>(k.first)),
                               static_cast<Collider2D*>(const_cast<void*>(k.second)));
    }
    auto deliver = [](GameObject* target, auto call) {
        if (!target) return;
        std::vector<Ref<Component>> comps;
        for (auto& c : target->components()) comps.emplace_back(c.get());
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || !c->isActiveAndEnabled()) continue;
            try {
                call(c);
            } catch (...) {
                Engine::LogException(c, "OnTrigger", std::current_exception());
            }
        }
    };
    for (auto& [a, b] : enter2d) {
        if (a && b)
            deliver(a->gameObject(), [&](Component* c) {
                if (b) c->OnTriggerEnter2D(b.get());
            });
        if (a && b)
            deliver(b->gameObject(), [&](Component* c) {
                if (a) c->OnTriggerEnter2D(a.get());
            });
    }
    for (auto& [a, b] : exit2d) {
        if (a && b)
            deliver(a->gameObject(), [&](Component* c) {
                if (b) c->OnTriggerExit2D(b.get());
            });
        if (a && b)
            deliver(b->gameObject(), [&](Component* c) {
                if (a) c->OnTriggerExit2D(a.get());
            });
    }
    for (auto& [a, b] : enter3d) {
        if (a && b)
            deliver(a->gameObject(), [&](Component* c) {
                if (b) c->OnTriggerEnter(b.get());
            });
        if (a && b)
            deliver(b->gameObject(), [&](Component* c) {
                if (a) c->OnTriggerEnter(a.get());
            });
    }
}

int ContactSystem::activeContactCount() {
    return static_cast<int>(S().touching2d.size() + S().touching3d.size());
}

}  // namespace engine
