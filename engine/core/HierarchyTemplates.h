// Template members of Component and GameObject that need all three hierarchy types complete.
// Included by Component.h, Transform.h and GameObject.h once all three are defined; never
// include it directly.
#pragma once

namespace engine {

template <class T>
T* GameObject::GetComponent() const {
    // Slots are tried in order, so the first match wins, and dynamic_cast lets T be a base class
    // or an interface. Components with destroyCalled_ set are passed over.
    for (auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyCalled_) return t;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    // Appends to out without clearing it, which lets GetComponentsInChildren gather a whole
    // subtree in one vector.
    for (auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyCalled_) out.push_back(t);
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // Checked at each level of the recursion, so an inactive child cuts off its subtree.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_) {
        if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    // Starts with this object itself and ignores active states.
    for (const GameObject* g = this; g; g = g->parent_) {
        if (T* t = g->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    // AddComponent sets gameObject_ after construction, so a component's constructor cannot use
    // this.
    return gameObject_->GetComponent<T>();
}

template <class T>
T* Component::TryFindChild(std::string_view path) const {
    Transform* t = FindDescendant(path);
    if (!t) return nullptr;
    // GameObject is not a Component, so GetComponent could not find it.
    if constexpr (std::is_same_v<T, GameObject>) {
        return t->gameObject();
    } else if constexpr (std::is_same_v<T, Transform>) {
        return t;
    } else {
        return t->gameObject()->template GetComponent<T>();
    }
}

template <class T>
T* Component::FindChild(std::string_view path) const {
    Transform* t = FindDescendant(path);
    // A missing path is reported as "object", a child without a T by the type's name, which tells
    // the two cases apart.
    if (!t) MissingChild(path, "object");
    T* found = TryFindChild<T>(path);
    if (!found) MissingChild(path, typeid(T).name());
    return found;
}

}  // namespace engine
