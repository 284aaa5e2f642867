// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy seen
// from space: parent, children in sibling order, path lookup. Every GameObject has exactly one
// (UI objects have the RectTransform subclass). Owned by its GameObject. Main thread only.
#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
public:
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Vec3 position() const;
    void SetPosition(Vec3 world);

    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 localEulerAngles() const { return localRotation_.ToEuler(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    Vec3 eulerAngles() const { return rotation().ToEuler(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 lossyScale() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // The hierarchy. With worldPositionStays the object keeps its place in the world; without it
    // its local values are kept and it moves with the new parent.
    Transform* parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // "a/b/c" below this transform, inactive objects included; null when absent.
    Transform* Find(std::string_view path) const;
    Transform* root() const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Bumped on every change of this transform or its place in the hierarchy; renderers and
    // layout use it to skip work on frames where nothing moved.
    uint64_t version() const { return version_; }

protected:
    friend class GameObject;
    // Called after the parent changed (RectTransform re-derives its anchored values).
    virtual void OnParentChanged() {}
    void Touch() { ++version_; }

private:
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
};

}  // namespace engine

#define ENGINE_TRANSFORM_DEFINED
#include "engine/core/GameObject.h"
#if defined(ENGINE_COMPONENT_DEFINED) && defined(ENGINE_GAMEOBJECT_DEFINED)
#include "engine/core/HierarchyTemplates.h"
#endif
