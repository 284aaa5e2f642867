// The transform of a UI object: a rectangle placed by anchors (fractions of the parent's rectangle),
// a pivot, an anchored position and a size delta, in UI units. Templates set it with the "rect"
// node key. A right-to-left layout (Canvas::SetLayoutRightToLeft) mirrors every rectangle left to
// right: anchors, pivot and anchored position keep reading as written (left to right) while the
// rectangle stands where a right-to-left reader expects it; a subtree whose template says
// "mirror": false (the play, a picture that must not move) keeps its place. Owned by its
// GameObject, in place of the plain Transform. Main thread only.
#pragma once
#include <array>

#include "engine/core/Transform.h"

namespace engine {

class RectTransform : public Transform {
public:
    Vec2 anchorMin() const { return mirrored_ ? Vec2{1 - anchorMax_.x, anchorMin_.y} : anchorMin_; }
    Vec2 anchorMax() const { return mirrored_ ? Vec2{1 - anchorMin_.x, anchorMax_.y} : anchorMax_; }
    Vec2 pivot() const { return Flip(pivot_); }
    Vec2 sizeDelta() const { return sizeDelta_; }
    // The pivot's offset from the anchor reference point (kept in the local position).
    Vec2 anchoredPosition() const;

    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    // Sets the size along one axis (0 = x, 1 = y) whatever the anchors are.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Whether this rectangle stands mirrored (right to left). Children follow their parent when
    // they are attached; SetMirroredTree switches a whole subtree.
    bool mirrored() const { return mirrored_; }
    bool keepsDirection() const { return keepDirection_; }
    void SetMirrored(bool on);
    static void SetMirroredTree(Transform* root, bool on);

    // The rectangle in local space: lower-left corner relative to the pivot, and its size.
    Rect rect() const;
    Vec2 size() const {
        Rect r = rect();
        return {r.width, r.height};
    }
    // Lower-left, upper-left, upper-right, lower-right, in world space.
    std::array<Vec3, 4> GetWorldCorners() const;
    // True when the world point, seen straight on, falls inside the rectangle.
    bool ContainsWorldPoint(Vec3 world) const;

    // Canvases size their root rectangle to the screen; nothing else should need this.
    void SetRectOverride(bool on, Vec2 size = {});
    void OnParentChangedPublic() { OnParentChanged(); }

protected:
    void Configure(const Props& props) override;
    // A template's anchored positions are measured against parents that only exist once the
    // tree is attached: they are resolved then, parents first.
    void OnParentChanged() override;

private:
    Rect ParentRect() const;
    Vec2 AnchorReference() const;
    // The physical (as drawn) value of a logical x, and back: mirrored, x reads from the right.
    Vec2 Flip(Vec2 v) const { return mirrored_ ? Vec2{1 - v.x, v.y} : v; }

    // As they stand on screen; the accessors above read and write them left to right.
    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{100, 100};
    bool mirrored_ = false;
    bool keepDirection_ = false;
    bool overrideSize_ = false;
    bool pendingAnchored_ = false;
    Vec2 pendingAnchoredPosition_{};
    Vec2 overriddenSize_{};
};

}  // namespace engine
