#include "engine/scene/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

class CameraTest : public EngineTest {
protected:
    Camera* Make(Vec3 at) {
        auto* go = GameObject::Create("cam");
        go->transform()->SetPosition(at);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, OrthographicMapsTheViewOntoItsViewport) {
    Screen::SetResolution(1000, 2000);
    Camera* cam = Make({10, 20, -10});
    cam->orthographicSize = 5;  // 10 units tall, 5 wide at aspect 0.5
    EXPECT_EQ(cam->WorldToScreenPoint({10, 20, 0}), (Vec3{500, 1000, 10}));
    EXPECT_EQ(cam->WorldToScreenPoint({12.5f, 25, 0}), (Vec3{1000, 2000, 10}));
    EXPECT_EQ(cam->ScreenToWorldPoint({0, 0, 10}), (Vec3{7.5f, 15, 0}));

    // The right half of the screen only: the same world point lands in that half's centre.
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->WorldToScreenPoint({10, 20, 0}), (Vec3{750, 1000, 10}));
    EXPECT_FLOAT_EQ(cam->aspect(), 0.25f);
}

TEST_F(CameraTest, PerspectiveRoundTripsAndShrinksWithDistance) {
    Camera* cam = Make({0, 0, 0});
    cam->orthographic = false;
    cam->fieldOfView = 90;
    for (Vec3 p : {Vec3{1, 2, 5}, Vec3{-3, 0.5f, 20}, Vec3{0, 0, 1}}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        Vec3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
        EXPECT_NEAR(back.z, p.z, 1e-3);
    }
    // At 90 degrees, a point as far up as it is ahead sits on the top edge.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 4, 4}).y, 1920, 1e-2);
    cam->transform()->SetEulerAngles({0, 90, 0});  // now looking along +x
    EXPECT_NEAR(cam->WorldToScreenPoint({5, 0, 0}).x, 540, 1e-2);
    EXPECT_NEAR(cam->WorldToScreenPoint({5, 0, 0}).z, 5, 1e-3);
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    Camera* a = Make({});
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* b = Make({});
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)a;
}
