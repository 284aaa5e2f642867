/*
 * Works out a rectangle from its parent's rectangle on demand, while the position is stored only
 * as the transform's local position. Anchors and pivot are stored as drawn, and mirroring is
 * undone on reading and applied on writing. Setters that move the reference point therefore read
 * the anchored position first and write it back afterwards. Template positions wait in a pending
 * field until OnParentChanged applies them and passes the call down the tree.
 */
#include "engine/ui/RectTransform.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"

ENGINE_COMPONENT_AS(engine::RectTransform, RectTransform);

namespace engine {

Rect RectTransform::ParentRect() const {
    auto* p = dynamic_cast<const RectTransform*>(parent());
    return p ? p->rect() : Rect{};
}

// The point between the anchors at the pivot's fraction, in the parent's local space. With parent
// x -50 and width 100, anchors 0 and 1 and pivot 0.5, x is -50 + 100 * 0.5 = 0.
Vec2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    Vec2 a{Lerp(anchorMin_.x, anchorMax_.x, pivot_.x), Lerp(anchorMin_.y, anchorMax_.y, pivot_.y)};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vec2 RectTransform::anchoredPosition() const {
    const Vec2 ap = localPosition().xy() - AnchorReference();
    return mirrored_ ? Vec2{-ap.x, ap.y} : ap;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    Vec2 ref = AnchorReference();
    if (mirrored_) v.x = -v.x;
    SetLocalPosition({ref.x + v.x, ref.y + v.y, localPosition().z});
}

// Anchors and pivot change where the anchored position is measured from; the anchored position
// is what the layout means, so it is kept.
void RectTransform::SetAnchorMin(Vec2 v) {
    SetAnchors(v, anchorMax_);
}
void RectTransform::SetAnchorMax(Vec2 v) {
    SetAnchors(anchorMin_, v);
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    Vec2 ap = anchoredPosition();
    // Mirroring also swaps the two ends, so min stays the smaller: 0 to 0.25 is stored as 0.75 to
    // 1.
    anchorMin_ = mirrored_ ? Vec2{1 - max.x, min.y} : min;
    anchorMax_ = mirrored_ ? Vec2{1 - min.x, max.y} : max;
    SetAnchoredPosition(ap);
    Touch();
}
void RectTransform::SetPivot(Vec2 v) {
    Vec2 ap = anchoredPosition();
    pivot_ = Flip(v);
    SetAnchoredPosition(ap);
    Touch();
}

void RectTransform::SetMirrored(bool on) {
    on = on && !keepDirection_;
    if (on == mirrored_) return;
    // Read before the flag changes, because the accessors convert by it; read later, they would
    // flip values stored the other way.
    const Vec2 min = anchorMin(), max = anchorMax(), piv = pivot(), ap = anchoredPosition();
    mirrored_ = on;
    anchorMin_ = mirrored_ ? Vec2{1 - max.x, min.y} : min;
    anchorMax_ = mirrored_ ? Vec2{1 - min.x, max.y} : max;
    pivot_ = Flip(piv);
    SetAnchoredPosition(ap);
    Touch();
}

void RectTransform::SetMirroredTree(Transform* root, bool on) {
    if (!root) return;
    if (auto* rt = dynamic_cast<RectTransform*>(root)) {
        rt->SetMirrored(on);
        // A rectangle that keeps its direction hands false to its whole subtree, whatever the
        // caller asked for.
        on = rt->mirrored();
    }
    for (int i = 0; i < root->childCount(); ++i) SetMirroredTree(root->GetChild(i), on);
}
void RectTransform::SetSizeDelta(Vec2 v) {
    sizeDelta_ = v;
    Touch();
}

// Solves rect()'s size formula for the delta: a parent 400 wide, anchors 0 to 0.5 and a size of
// 250 give 250 - 200 = 50.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect pr = ParentRect();
    if (axis == 0) {
        sizeDelta_.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    } else {
        sizeDelta_.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
    }
    Touch();
}

Rect RectTransform::rect() const {
    Vec2 s = overriddenSize_;
    if (!overrideSize_) {
        Rect pr = ParentRect();
        s = {pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
             pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    }
    // The origin is the pivot, so a 100 by 40 rectangle with a centred pivot starts at (-50, -20).
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    return {TransformPoint({r.x, r.y, 0}), TransformPoint({r.x, r.y + r.height, 0}),
            TransformPoint({r.x + r.width, r.y + r.height, 0}), TransformPoint({r.x + r.width, r.y, 0})};
}

bool RectTransform::ContainsWorldPoint(Vec3 world) const {
    Vec3 local = InverseTransformPoint(world);
    return rect().Contains(local.xy());
}

void RectTransform::SetRectOverride(bool on, Vec2 size) {
    overrideSize_ = on;
    overriddenSize_ = size;
    Touch();
}

void RectTransform::Configure(const Props& p) {
    if (p.Has("anchorMin")) anchorMin_ = p.GetVec2("anchorMin");
    if (p.Has("anchorMax")) anchorMax_ = p.GetVec2("anchorMax");
    if (p.Has("pivot")) pivot_ = p.GetVec2("pivot");
    if (p.Has("size")) sizeDelta_ = p.GetVec2("size");
    // Read after "size", so it wins when a template gives both.
    if (p.Has("sizeDelta")) sizeDelta_ = p.GetVec2("sizeDelta");
    keepDirection_ = !p.Bool("mirror", true);
    // The anchored position needs the parent, which a template node does not have yet: it is
    // resolved against the parent's rectangle when the tree is attached. A rectangle that names
    // none stands at its anchors.
    pendingAnchoredPosition_ = p.Has("anchoredPosition") ? p.GetVec2("anchoredPosition") : Vec2{};
    pendingAnchored_ = true;
}

static void ResolvePending(Transform* t) {
    // Stops at the first rectangle on each branch, whose own OnParentChanged carries on below it;
    // plain transforms are only passed through.
    if (auto* rt = dynamic_cast<RectTransform*>(t)) return rt->OnParentChangedPublic();
    for (int i = 0; i < t->childCount(); ++i) ResolvePending(t->GetChild(i));
}

void RectTransform::OnParentChanged() {
    // A rectangle stands the way its parent does; one under no rectangle keeps its own way.
    if (auto* p = dynamic_cast<RectTransform*>(parent())) SetMirrored(p->mirrored());
    // Applied once, so a later change of parent does not bring the template's position back.
    if (pendingAnchored_) {
        pendingAnchored_ = false;
        SetAnchoredPosition(pendingAnchoredPosition_);
    }
    // Children come last because they copy this rectangle's mirrored state.
    for (int i = 0; i < childCount(); ++i) ResolvePending(GetChild(i));
}

}  // namespace engine
