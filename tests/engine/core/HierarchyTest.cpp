// Transforms and parenting, object lookup and the scene's persistent half.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::EngineTest;

namespace {
// Compares each component on its own with an absolute tolerance of 1e-4, because positions and
// angles that went through rotations pick up rounding errors and would fail an exact comparison.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}
struct HierarchyTest : EngineTest {};
}  // namespace

TEST_F(HierarchyTest, WorldValuesComposeThroughParents) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    p->transform()->SetLocalScale({2, 2, 2});
    GameObject* c = GameObject::Create("c", p->transform());
    // The local point goes through the parent's scale, then its rotation, then its position:
    // (1,0,0) becomes (2,0,0), then (0,2,0), then (10,2,0). Another order would give a different
    // point.
    c->transform()->SetLocalPosition({1, 0, 0});
    ExpectNear(c->transform()->position(), {10, 2, 0});  // scaled by 2, turned 90° about z
    ExpectNear(c->transform()->lossyScale(), {2, 2, 2});
    ExpectNear(c->transform()->InverseTransformPoint(c->transform()->TransformPoint({3, 4, 5})), {3, 4, 5});
    ExpectNear(c->transform()->eulerAngles(), {0, 0, 90});
}

TEST_F(HierarchyTest, ReparentingKeepsOrResetsTheWorldPosition) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetPosition({5, 5, 0});
    GameObject* b = GameObject::Create("b");
    b->transform()->SetPosition({1, 2, 3});
    // With true the world position is kept and the local one is worked out again. The parent is
    // neither turned nor scaled, so this is a subtraction: (1,2,3) - (5,5,0) = (-4,-3,3).
    b->transform()->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {1, 2, 3});
    ExpectNear(b->transform()->localPosition(), {-4, -3, 3});

    GameObject* c = GameObject::Create("c");
    c->transform()->SetPosition({1, 2, 3});
    // With false the local numbers stay and the world position moves instead: (1,2,3) + (5,5,0) =
    // (6,7,3).
    c->transform()->SetParent(a->transform(), false);
    ExpectNear(c->transform()->localPosition(), {1, 2, 3});
    ExpectNear(c->transform()->position(), {6, 7, 3});
}

TEST_F(HierarchyTest, EulerAnglesRoundTrip) {
    // A triple such as {10, 200, 0} may come back as different angles, so the test compares what
    // the rotations do to a point instead of the angles.
    const Vec3 cases[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 60}, {0, -30, 0}, {10, 200, 0}};
    for (Vec3 e : cases) {
        Quat q = Quat::Euler(e);
        Quat back = Quat::Euler(q.ToEuler());
        // The same rotation, whichever Euler triple names it.
        Vec3 p{1, 2, 3};
        ExpectNear(q.Rotate(p), back.Rotate(p));
    }
}

TEST_F(HierarchyTest, FindByPathAndSiblingOrder) {
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* safe = GameObject::Create("SafeArea", canvas->transform());
    GameObject* x = GameObject::Create("x", safe->transform());
    GameObject* y = GameObject::Create("y", safe->transform());
    EXPECT_EQ(GameObject::Find("Canvas/SafeArea"), safe);
    EXPECT_EQ(canvas->transform()->Find("SafeArea/y"), y->transform());
    EXPECT_EQ(x->Path(), "Canvas/SafeArea/x");
    y->transform()->SetAsFirstSibling();
    EXPECT_EQ(safe->transform()->GetChild(0), y->transform());
    EXPECT_EQ(x->transform()->GetSiblingIndex(), 1);
    // Only the middle object is switched off; the canvas stays active, so the second lookup still
    // starts from an active root.
    safe->SetActive(false);
    EXPECT_EQ(GameObject::Find("Canvas/SafeArea"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(canvas->transform()->Find("SafeArea/x"), x->transform()) << "Transform::Find sees all";
}

TEST_F(HierarchyTest, PersistentObjectsSurviveASceneReset) {
    GameObject* keep = GameObject::Create("keep");
    GameObject::Create("drop");
    Engine::Instance().MarkPersistent(keep);
    // The reference is taken before the reset, so it can tell afterwards whether the object lived
    // on, which a raw pointer cannot.
    Ref<GameObject> keepRef(keep);
    Engine::Instance().ResetActiveScene("next");
    EXPECT_TRUE(keepRef);
    EXPECT_EQ(GameObject::Find("drop"), nullptr);
    EXPECT_EQ(GameObject::Find("keep"), keep);
}
