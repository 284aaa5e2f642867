/*
 * Finds overlapping collider pairs by testing every enabled collider against the others, and tells
 * the components on both objects. Colliders add themselves to one shared State, whose first use
 * also hooks Step into the frame. Step collects the current pairs, compares them with the previous
 * step's to get the enters and, in 2-D only, the exits, stores the new set, and only then calls
 * handlers. Pairs awaiting delivery are held as Refs, which are tested again before use because a
 * handler may have destroyed either side.
 */
#include "engine/scene/Colliders.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

ENGINE_COMPONENT_AS(engine::Collider2D, Collider2D);
ENGINE_COMPONENT_AS(engine::BoxCollider, BoxCollider);

namespace engine {
namespace {

using Pair = std::pair<const void*, const void*>;

// Touching pairs are kept sorted, and every list the step needs lives here between frames, so a
// frame without new contacts allocates nothing.
struct State {
    std::vector<Collider2D*> colliders2d;
    std::vector<BoxCollider*> boxes;
    // The contacts of the last step, sorted because Has searches them by halving.
    std::vector<Pair> touching2d, touching3d;
    // The pairs of touching2d again, held as Refs: the next step looks for exits here, where a
    // destroyed collider shows up as empty instead of as a stale address.
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> pairs2d;
    // Scratch of one step.
    std::vector<Collider2D*> c2;
    std::vector<BoxCollider*> bx;
    std::vector<Pair> now2d, now3d;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> enter2d, exit2d;
    std::vector<std::pair<Ref<BoxCollider>, Ref<BoxCollider>>> enter3d;
    std::vector<Ref<Component>> receivers;
    int hook = 0;
    size_t made2d = 0, made3d = 0;  // colliders that exist, enabled or not
};

// The list must already be sorted, otherwise keys that are present can be missed.
bool Has(const std::vector<Pair>& sorted, const Pair& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}
State& S() {
    static State s;
    // Zero means the hook is not yet added; without this test every call would add another Step to
    // the frame.
    if (!s.hook)
        s.hook = Engine::Instance().AddHook(FrameStage::Animation, "Contacts", [] { ContactSystem::Step(); });
    return s;
}

// Every list gets room for all colliders that exist, enabled or not, and as many contacts: pooled
// objects are made while a play loads and only enabled during it, so the lists never grow then.
void Reserve2d(State& s) {
    const size_t n = s.made2d;
    for (auto* v : {&s.touching2d, &s.now2d}) v->reserve(n);
    s.colliders2d.reserve(n);
    s.c2.reserve(n);
    s.pairs2d.reserve(n);
    s.enter2d.reserve(n);
    s.exit2d.reserve(n);
    s.receivers.reserve(16);
}
void Reserve3d(State& s) {
    const size_t n = s.made3d;
    for (auto* v : {&s.touching3d, &s.now3d}) v->reserve(n);
    s.boxes.reserve(n);
    s.bx.reserve(n);
    s.enter3d.reserve(n);
    s.receivers.reserve(16);
}

// Ordering the two addresses makes (a, b) and (b, a) one key, so a contact is recognised even when
// the colliders were re-enabled in the other order since the last step.
Pair Key(const void* a, const void* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// Tests only a's own list against the other object's tag. Step asks in both directions, so either
// side can turn the contact down.
bool TagAccepted(const BoxCollider& a, const GameObject& other) {
    if (a.contactTags.empty()) return true;
    return std::find(a.contactTags.begin(), a.contactTags.end(), other.tag()) != a.contactTags.end();
}

}  // namespace

// The offset goes through the whole transform, but the bounds stay aligned to the axes. Absolute
// scales keep mirrored objects from getting negative sizes. A circle stays round by taking the
// larger scale: radius 0.5 under scale (2, -3) is 2 * 0.5 * 3 = 3 wide and high.
Rect Collider2D::WorldBounds() const {
    Vec3 s = transform()->lossyScale();
    Vec3 c = transform()->TransformPoint({offset.x, offset.y, 0});
    float w = shape == Shape::Box ? size.x * std::fabs(s.x)
                                  : 2 * radius * std::fmax(std::fabs(s.x), std::fabs(s.y));
    float h = shape == Shape::Box ? size.y * std::fabs(s.y) : w;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

// Two circles compare squared distances, which avoids a square root; a pair with a box in it
// compares bounds, so a circle counts as its square there. Merely touching is an overlap: circles
// of radius 0.5 whose centres are 1 apart give 1 <= 1.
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
    // Unlike the settings below, a missing shape does not keep the current value: it becomes Box,
    // as does any text other than "Circle".
    shape = p.String("shape", "Box") == "Circle" ? Shape::Circle : Shape::Box;
    isTrigger = p.Bool("isTrigger", isTrigger);
    offset = p.GetVec2("offset", offset);
    size = p.GetVec2("size", size);
    radius = p.Float("radius", radius);
}
void Collider2D::Awake() {
    State& s = S();
    ++s.made2d;
    Reserve2d(s);
}
void Collider2D::OnDestroy() {
    --S().made2d;
}
void Collider2D::OnEnable() {
    S().colliders2d.push_back(this);
}
// A collider that is disabled but still exists drops out of the next step's pairs, so active
// components on the other object then get OnTriggerExit2D.
void Collider2D::OnDisable() {
    std::erase(S().colliders2d, this);
}

// The corners are the centre plus and minus half the scaled size: size 2 under scale -3 gives a
// half extent of 3, with mn still below mx.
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
void BoxCollider::Awake() {
    State& s = S();
    ++s.made3d;
    Reserve3d(s);
}
void BoxCollider::OnDestroy() {
    --S().made3d;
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
    s.now2d.clear();
    s.now3d.clear();
    s.enter2d.clear();
    s.exit2d.clear();
    s.enter3d.clear();
    s.c2.assign(s.colliders2d.begin(), s.colliders2d.end());
    for (size_t i = 0; i < s.c2.size(); ++i) {
        // Starting at i + 1 visits each pair once, so no contact is listed twice.
        for (size_t j = i + 1; j < s.c2.size(); ++j) {
            Collider2D *a = s.c2[i], *b = s.c2[j];
            // The flag and owner tests come first because Overlaps has to work out world bounds
            // for both colliders.
            if (a->gameObject() == b->gameObject() || (!a->isTrigger && !b->isTrigger) || !a->Overlaps(*b))
                continue;
            auto key = Key(a, b);
            s.now2d.push_back(key);
            if (!Has(s.touching2d, key)) s.enter2d.emplace_back(a, b);
        }
    }
    // The exit search below needs this order, and so does the next step, which searches the same
    // list as touching2d.
    std::sort(s.now2d.begin(), s.now2d.end());
    for (auto& [a, b] : s.pairs2d) {
        // A pair with a destroyed half is dropped without an exit message, even for the survivor.
        if (a && b && !Has(s.now2d, Key(a.get(), b.get()))) s.exit2d.emplace_back(a, b);
    }
    s.bx.assign(s.boxes.begin(), s.boxes.end());
    for (size_t i = 0; i < s.bx.size(); ++i) {
        for (size_t j = i + 1; j < s.bx.size(); ++j) {
            BoxCollider *a = s.bx[i], *b = s.bx[j];
            if (a->gameObject() == b->gameObject() || (!a->isTrigger && !b->isTrigger) || !a->Overlaps(*b))
                continue;
            if (!TagAccepted(*a, *b->gameObject()) || !TagAccepted(*b, *a->gameObject())) continue;
            auto key = Key(a, b);
            s.now3d.push_back(key);
            if (!Has(s.touching3d, key)) s.enter3d.emplace_back(a, b);
        }
    }
    std::sort(s.now3d.begin(), s.now3d.end());
    // The new contacts are in place before any handler runs, so activeContactCount called from a
    // handler already includes them. Swapping also keeps the memory of both lists for the next
    // step.
    s.touching2d.swap(s.now2d);
    s.touching3d.swap(s.now3d);
    s.pairs2d.clear();
    // No handler has run since these addresses were collected, so they still point to the
    // colliders found above.
    for (const Pair& k : s.touching2d) {
        s.pairs2d.emplace_back(static_cast<Collider2D*>(const_cast<void*>(k.first)),
                               static_cast<Collider2D*>(const_cast<void*>(k.second)));
    }
    // Handlers run on a snapshot of the receiver's components (they may add or destroy some).
    auto deliver = [&s](GameObject* target, auto call) {
        if (!target) return;
        s.receivers.clear();
        for (auto& c : target->components()) s.receivers.emplace_back(c.get());
        for (size_t i = 0; i < s.receivers.size(); ++i) {
            Component* c = s.receivers[i].get();
            // Tested just before each call, as an earlier receiver may have destroyed, disabled or
            // deactivated this one.
            if (!c || !c->isActiveAndEnabled()) continue;
            try {
                call(c);
            } catch (...) {
                // A throwing handler is logged and the remaining receivers still get their call.
                Engine::LogException(c, "OnTrigger", std::current_exception());
            }
        }
    };
    // Each side of a contact hears of the other. The pair's halves are named as plain references,
    // not a structured binding: clang before 16 refuses to capture bindings in a lambda.
    auto tellBoth = [&deliver](auto& pairs, auto handler) {
        for (auto& pair : pairs) {
            auto& a = pair.first;
            auto& b = pair.second;
            if (a && b)
                deliver(a->gameObject(), [&](Component* c) {
                    // The other collider may have been destroyed by a previous component of this
                    // same object.
                    if (b) (c->*handler)(b.get());
                });
            // Tested again because the first delivery may have destroyed either collider.
            if (a && b)
                deliver(b->gameObject(), [&](Component* c) {
                    if (a) (c->*handler)(a.get());
                });
        }
    };
    // Enters go out before exits: an object that leaves one trigger and reaches another in the
    // same step hears of the new one first.
    tellBoth(s.enter2d, &Component::OnTriggerEnter2D);
    tellBoth(s.exit2d, &Component::OnTriggerExit2D);
    tellBoth(s.enter3d, &Component::OnTriggerEnter);
}

int ContactSystem::activeContactCount() {
    return static_cast<int>(S().touching2d.size() + S().touching3d.size());
}

}  // namespace engine
