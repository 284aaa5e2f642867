/*
 * Stores position, rotation and scale relative to the parent and works out world values on demand
 * by following the parent chain. The hierarchy itself belongs to the GameObjects, so the parent,
 * child and sibling calls go through gameObject(). Reparenting and reordering move the unique_ptr
 * that owns the object between or within those lists.
 */
#include "engine/core/Transform.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}

void Transform::SetLocalRotation(Quat q) {
    localRotation_ = q;
    Touch();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

Transform* Transform::parent() const {
    GameObject* p = gameObject()->parent();
    return p ? p->transform() : nullptr;
}

// Each level scales, rotates, then translates, from this transform up to the root. With scale 2,
// position (10, 0, 0) and no rotation, (1, 0, 0) becomes (2, 0, 0), then (12, 0, 0).
Vec3 Transform::TransformPoint(Vec3 v) const {
    for (const Transform* t = this; t; t = t->parent()) {
        v = t->localRotation_.Rotate(Vec3::Scale(t->localScale_, v)) + t->localPosition_;
    }
    return v;
}

// A zero scale cannot be undone; the axis reads as 0 instead of infinity or NaN.
static float SafeDiv(float a, float b) { return b == 0 ? 0 : a / b; }

// Recursion undoes the root's transform first and this one last, each in reverse order: (12, 0, 0)
// less position 10, divided by scale 2, gives (1, 0, 0).
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent() ? parent()->InverseTransformPoint(world) : world;
    p = localRotation_.Inverse().Rotate(p - localPosition_);
    return {SafeDiv(p.x, localScale_.x), SafeDiv(p.y, localScale_.y), SafeDiv(p.z, localScale_.z)};
}

Vec3 Transform::position() const { return parent() ? parent()->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent() ? parent()->InverseTransformPoint(world) : world);
}

Quat Transform::rotation() const { return parent() ? parent()->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quat world) {
    SetLocalRotation(parent() ? parent()->rotation().Inverse() * world : world);
}

// A per-axis product up the chain; rotations take no part in it.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* t = parent(); t; t = t->parent()) s = Vec3::Scale(s, t->localScale_);
    return s;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (newParent == parent()) return;
    const bool loop = newParent && newParent->IsChildOf(this);
    ENGINE_ASSERT(!loop, "SetParent under the object's own descendant would cut the subtree off in a loop");
    if (loop) {
        Log::Error("SetParent: " + go->Path() + " cannot become a child of its own descendant");
        return;
    }
    // World values and the scene are read before detaching, while the old parent chain still
    // stands.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Scene* scene = go->scene();
    std::unique_ptr<GameObject> self = go->DetachFromOwner();
    if (!self) {
        Log::Error("SetParent: " + go->name() + " is detached; use GameObject::Attach");
        return;
    }
    if (newParent) {
        go->AttachTo(newParent->gameObject(), nullptr, std::move(self));
    } else {
        go->AttachTo(nullptr, scene ? scene : &Engine::Instance().ActiveScene(), std::move(self));
    }
    // parent() is the new parent by now, so the saved world values are turned into locals that
    // keep the object in place.
    if (worldPositionStays) {
        localRotation_ = parent() ? parent()->rotation().Inverse() * wr : wr;
        Vec3 ps = parent() ? parent()->lossyScale() : Vec3::One();
        localScale_ = {SafeDiv(ws.x, ps.x), SafeDiv(ws.y, ps.y), SafeDiv(ws.z, ps.z)};
        localPosition_ = parent() ? parent()->InverseTransformPoint(wp) : wp;
    }
    Touch();
    OnParentChanged();
    go->RecomputeActive(go->parent() ? go->parent()->activeInHierarchy() : go->InAnyScene());
    // Refresh can run component callbacks, so it comes last, once placement and active flags are
    // settled.
    go->Refresh();
}

int Transform::childCount() const { return gameObject()->childCount(); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return gameObject()->child(index)->transform();
}

// Empty segments are skipped, so "A//B" equals "A/B" and an empty path returns this transform.
// Each segment takes the first child of that name, active or not, without trying later namesakes.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty()) continue;
        const Transform* next = nullptr;
        for (int i = 0; i < t->childCount(); ++i) {
            Transform* c = t->GetChild(i);
            if (c->gameObject()->name() == seg) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent()) t = t->parent();
    return const_cast<Transform*>(t);
}

// A transform counts as its own child, which is how SetParent also refuses to put an object under
// itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    if (GameObject* p = go->parent()) {
        for (int i = 0; i < p->childCount(); ++i) {
            if (p->child(i) == go) return i;
        }
    } else if (Scene* s = go->scene()) {
        for (int i = 0; i < s->rootCount(); ++i) {
            if (s->root(i) == go) return i;
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (GameObject* p = go->parent()) list = &p->children_;
    else if (Scene* s = go->scene()) list = &s->roots_;
    // A detached root is in no list, so it has no order to change.
    if (!list) return;
    int from = GetSiblingIndex();
    int n = static_cast<int>(list->size());
    if (index < 0) index = 0;
    if (index >= n) index = n - 1;
    if (index == from) return;
    auto self = std::move((*list)[static_cast<size_t>(from)]);
    list->erase(list->begin() + from);
    // `index` is the final place, counted after the removal: moving A to 2 in A B C D leaves B C
    // D, then B C A D.
    list->insert(list->begin() + index, std::move(self));
    Touch();
    if (GameObject* p = go->parent()) p->transform()->Touch();
}

// The huge index is clamped to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

}  // namespace engine
