/*
 * Builds and changes the object tree and turns its state into component callbacks. Each object is
 * owned by its parent's child list or a scene's root list, and moves by DetachFromOwner followed
 * by AttachTo. Changes in activity take two passes: RecomputeActive settles the flags of the whole
 * subtree, then Refresh walks it and calls Awake, OnEnable or OnDisable where a component's state
 * no longer matches. Those callbacks may destroy what is being walked, so references are checked
 * again after them. Destruction is handed to the Engine, either queued or at once.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    // The Transform stays at index 0, where AddComponent replaces it and the destructor reaches it
    // last.
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then our own components (Transform last), so nothing sees a half-gone parent.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Attach(CreateDetached(std::move(name)), parent, false);
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

GameObject* GameObject::Attach(std::unique_ptr<GameObject> detached, Transform* parent, bool worldPositionStays) {
    GameObject* go = detached.get();
    // Without a parent the local position is also the world position, so it has to be read before
    // attaching.
    Vec3 wp = go->transform_->localPosition();
    if (parent) {
        go->AttachTo(parent->gameObject(), nullptr, std::move(detached));
        if (worldPositionStays) go->transform_->SetPosition(wp);
    } else {
        go->AttachTo(nullptr, &Engine::Instance().ActiveScene(), std::move(detached));
    }
    go->transform_->Touch();
    go->transform_->OnParentChanged();
    // Runs after the object is placed, so Awake and OnEnable already see the final parent, scene
    // and position.
    go->RecomputeActive(go->parent_ ? go->parent_->activeInHierarchy_ : true);
    go->Refresh();
    return go;
}

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    // Only roots carry scene_; AttachTo clears it on children. A detached tree therefore yields
    // null.
    return g->scene_;
}

bool GameObject::InAnyScene() const { return scene() != nullptr; }

std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (parent_) list = &parent_->children_;
    else if (scene_) list = &scene_->roots_;
    if (!list) return nullptr;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<GameObject> self = std::move(*it);
            list->erase(it);
            if (parent_) parent_->transform_->Touch();
            parent_ = nullptr;
            scene_ = nullptr;
            return self;
        }
    }
    return nullptr;
}

void GameObject::AttachTo(GameObject* parent, Scene* scene, std::unique_ptr<GameObject> self, int index) {
    auto& list = parent ? parent->children_ : scene->roots_;
    // A negative or too large index appends: with three siblings, 5 becomes 3.
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, std::move(self));
    parent_ = parent;
    scene_ = parent ? nullptr : scene;
    if (parent) parent->transform_->Touch();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroying_) return;
    activeSelf_ = active;
    // A detached root counts as having an inactive parent, so its components stay asleep until
    // Attach.
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
    Refresh();
}

void GameObject::RecomputeActive(bool parentActive) {
    // activeSelf_ keeps the object's own wish, so a child switched off through its parent comes
    // back with it.
    activeInHierarchy_ = activeSelf_ && parentActive;
    for (auto& c : children_) c->RecomputeActive(activeInHierarchy_);
}

void GameObject::RefreshComponent(Component* c) {
    Engine& e = Engine::Instance();
    if (c->destroyCalled_ || c == transform_) return;
    Ref<Component> alive(c);
    if (activeInHierarchy_ && !c->awoken_) {
        // Set before the call so a nested Refresh cannot awaken the component twice. Awake does
        // not depend on enabled_, so a disabled component on an active object gets it too.
        c->awoken_ = true;
        e.Register(c);
        e.QueueStart(c);
        try { c->Awake(); } catch (...) { Engine::LogException(c, "Awake", std::current_exception()); }
        if (!alive) return;
    }
    // Evaluated after Awake, which may have changed enabled_ or the object's activity.
    bool wantEnabled = activeInHierarchy_ && c->enabled_ && c->awoken_;
    if (wantEnabled && !c->enableCalled_) {
        c->enableCalled_ = true;
        try { c->OnEnable(); } catch (...) { Engine::LogException(c, "OnEnable", std::current_exception()); }
    } else if (!wantEnabled && c->enableCalled_) {
        c->enableCalled_ = false;
        try { c->OnDisable(); } catch (...) { Engine::LogException(c, "OnDisable", std::current_exception()); }
    }
    // Only an inactive object stops the routines; disabling just the component leaves them
    // running.
    if (alive && !activeInHierarchy_) e.StopRoutinesOf(c);
}

void GameObject::Refresh() {
    Engine& e = Engine::Instance();
    e.EnterScope();
    Ref<GameObject> self(this);
    // Indexes, not iterators: callbacks may add components or children while we walk.
    for (size_t i = 0; self && i < components_.size(); ++i) RefreshComponent(components_[i].get());
    // Parents come first: all components here get their callbacks before those of the children.
    for (size_t i = 0; self && i < children_.size(); ++i) children_[i]->Refresh();
    e.LeaveScope();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    if (auto* t = dynamic_cast<Transform*>(component.get())) {
        // A Transform subclass (RectTransform) takes the place of the plain one, keeping its values.
        t->localPosition_ = transform_->localPosition_;
        t->localRotation_ = transform_->localRotation_;
        t->localScale_ = transform_->localScale_;
        t->gameObject_ = this;
        transform_ = t;
        // This frees the previous Transform, so pointers to it must not be kept across the call.
        // Transforms return early and get no Awake.
        components_[0] = std::move(component);
        t->Touch();
        return t;
    }
    component->gameObject_ = this;
    Component* c = component.get();
    components_.push_back(std::move(component));
    // A component may destroy itself in Awake (a duplicate singleton): the caller gets null.
    Engine& e = Engine::Instance();
    e.EnterScope();
    Ref<Component> alive(c);
    RefreshComponent(c);
    e.LeaveScope();
    return alive.get();
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

static GameObject* FindByName(GameObject* g, std::string_view name) {
    // An inactive object hides its whole subtree, so the search can stop here.
    if (!g->activeInHierarchy()) return nullptr;
    if (g->name() == name) return g;
    for (int i = 0; i < g->childCount(); ++i) {
        if (GameObject* f = FindByName(g->child(i), name)) return f;
    }
    return nullptr;
}

GameObject* GameObject::Find(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // A plain name is searched at any depth, the active scene first. In "World/Enemy" the first
    // part must be a root, and the rest is resolved from its Transform.
    size_t slash = path.find('/');
    for (Scene* s : Engine::Instance().Scenes()) {
        if (slash == std::string_view::npos) {
            for (int i = 0; i < s->rootCount(); ++i) {
                if (GameObject* f = FindByName(s->root(i), path)) return f;
            }
            continue;
        }
        for (int i = 0; i < s->rootCount(); ++i) {
            GameObject* r = s->root(i);
            // Several roots may share a name; if the rest of the path fails under one, the next is
            // tried.
            if (r->name() != path.substr(0, slash)) continue;
            Transform* t = r->transform()->Find(path.substr(slash + 1));
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    }
    return nullptr;
}

void Destroy(Object* object) {
    // Repeated requests queue the object once. It stays alive and keeps receiving callbacks until
    // FlushDestroys.
    if (!object || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    Engine::Instance().pendingDestroy_.emplace_back(object);
}

void DestroyImmediate(Object* object) {
    if (!object) return;
    // A walk over a scene holds on to the objects it visits; release builds destroy at the end of
    // the frame instead.
    ENGINE_ASSERT(!Scene::Walking(), "DestroyImmediate inside a scene walk (ForEachObject); use Destroy");
    if (Scene::Walking()) return Destroy(object);
    // The destruction callbacks have run when this returns, but inside an open scope the memory is
    // released later.
    Engine::Instance().DestroyNow(object);
}

}  // namespace engine
