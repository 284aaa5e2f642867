// The world part: cameras clear to their colour and draw inside their viewports, sprites and
// meshes take their tints (a material colour change shows on screen), a camera's own subtree is
// drawn by it alone, and the UI goes over the world.
#include "engine/core/GameObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Material.h"
#include "engine/scene/Renderers.h"
#include "engine/ui/CameraImage.h"
#include "tests/engine/sdl/FrontendFixture.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using namespace sdl_test;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

class WorldRenderTest : public FrontendTest {
protected:
    engine::Camera* MakeCamera(const char* name, float depth, Vec3 position, bool main) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(position);
        if (main) go->SetTag("MainCamera");
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 5;
        cam->depth = depth;
        return cam;
    }
    engine::MeshRenderer* Block(const char* name, Vec3 at, Color c, const char* mesh = "Cube",
                                engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = mesh;
        r->sharedMaterial = std::make_shared<engine::Material>();
        r->sharedMaterial->SetMainColor(c);
        return r;
    }
};

bool Near(Rgba c, int r, int g, int b, int tolerance = 14) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

}  // namespace

TEST_F(WorldRenderTest, TheFirstCameraClearsToItsBackgroundAndQuadsTakeTheirMaterialColour) {
    auto* cam = MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    cam->backgroundColor = Color::Bytes(30, 60, 90);
    auto* quad = Block("quad", {0, 0, 0}, Color::Bytes(255, 128, 0), "Quad");
    quad->transform()->SetLocalScale({2, 2, 1});
    StepFrames(1);
    Frame();
    // Ortho size 5 over 960 pixels: one unit is 96 pixels; the 2-unit quad spans 192.
    EXPECT_TRUE(Near(At({270, 480}), 255, 128, 0));
    EXPECT_TRUE(Near(At({270 + 85, 480}), 255, 128, 0));
    EXPECT_TRUE(Near(At({270 + 110, 480}), 30, 60, 90));
    EXPECT_TRUE(Near(At({5, 5}), 30, 60, 90));

    // A scene colour change retints at once: the renderer reads the material every frame.
    quad->material()->SetMainColor(Color::Bytes(200, 0, 220));
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({270, 480}), 200, 0, 220));
}

TEST_F(WorldRenderTest, PerspectiveBlocksShrinkWithDistanceAndShowTheirFaces) {
    auto* cam = MakeCamera("Main Camera", 0, {0, 2, -8}, true);
    cam->orthographic = false;
    cam->fieldOfView = 60;
    cam->transform()->SetLocalEulerAngles({10, 0, 0});
    Block("near", {-1.5f, 0, 0}, Color::Bytes(0, 220, 255));
    Block("far", {1.5f, 0, 20}, Color::Bytes(0, 220, 255));
    StepFrames(1);
    Frame();
    const Vec2 nearAt = cam->WorldToScreenPoint({-1.5f, 0, 0}).xy();
    const Vec2 farAt = cam->WorldToScreenPoint({1.5f, 0, 20}).xy();
    const int nearInk = Inked({nearAt.x - 80, nearAt.y - 80, 160, 160});
    const int farInk = Inked({farAt.x - 80, farAt.y - 80, 160, 160});
    EXPECT_GT(nearInk, 3 * farInk);
    EXPECT_GT(farInk, 20);
    // The front face is lit fully, the top one a little less: a solid, not a flat blot.
    Rgba front = At(nearAt);
    EXPECT_GT(front.b, 200);
}

TEST_F(WorldRenderTest, ACameraDrawsItsOwnSubtreeInsideItsViewportOnly) {
    auto* main = MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    main->backgroundColor = Color::Bytes(0, 0, 0);
    auto* gunCam = MakeCamera("GunCamera", 5, {100, 0, -10}, false);
    gunCam->rect = {0.5f, 0, 0.5f, 1};  // the right half of the screen
    auto* gun = Block("gun", {100, 0, 0}, Color::Bytes(0, 255, 0), "Quad", gunCam->transform());
    gun->transform()->SetLocalScale({50, 50, 1});  // larger than the whole view
    Block("road", {0, 0, 0}, Color::Bytes(255, 0, 0), "Quad")->transform()->SetLocalScale({100, 100, 1});
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({100, 480}), 255, 0, 0)) << "the main camera's world on the left";
    EXPECT_TRUE(Near(At({440, 480}), 0, 255, 0)) << "the gun camera's subtree on the right";
    EXPECT_TRUE(Near(At({260, 100}), 255, 0, 0)) << "the gun never spills out of its viewport";
}

TEST_F(WorldRenderTest, SpritesDrawTheirPictureAtOneHundredPixelsPerUnit) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    auto* go = engine::GameObject::Create("star");
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr->SetSprite("Atlas/common", "white"));
    sr->color = Color::Bytes(255, 255, 0);
    go->transform()->SetLocalScale({100, 100, 1});  // 16 px sprite: 16 units wide
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({270, 480}), 255, 255, 0));
    // 16 units at 96 pixels per unit cover the view's 540 pixels.
    EXPECT_TRUE(Near(At({5, 480}), 255, 255, 0));
}

TEST_F(WorldRenderTest, TheInterfaceDrawsOverTheWorld) {
    auto* world = MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    world->backgroundColor = Color::Bytes(0, 0, 80);
    Block("floor", {0, 0, 0}, Color::Bytes(255, 0, 0), "Quad")->transform()->SetLocalScale({100, 100, 1});
    auto* canvas = MakeCanvas("Canvas", 0);
    MakeImage("hud", canvas, {200, 200}, {0, 0})->color = Color::Bytes(255, 255, 255);
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({270, 480}), 255, 255, 255));
    EXPECT_TRUE(Near(At({100, 100}), 255, 0, 0));
}

// A model shown in a panel of an overlay canvas (the merge board's gun): the camera that sees it
// draws into the panel's picture, in the panel's place among the widgets, so what the canvas
// draws before the picture lies under the model and what it draws after lies over it; the
// camera draws nothing anywhere else.
TEST_F(WorldRenderTest, ACameraImageShowsItsCameraInsideThePanelAmongTheWidgets) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true)->backgroundColor = Color::Bytes(0, 0, 0);
    auto* pref = MakeCamera("PrefCamera", 2, {0, -1000, -10}, false);
    pref->rendersToImage = true;
    pref->orthographicSize = 1;
    auto* model = Block("model", {0, -1000, 0}, Color::Bytes(0, 255, 0), "Quad", pref->transform());
    model->transform()->SetLocalScale({0.5f, 0.5f, 1});  // a quarter of the 2-unit view's height
    auto* canvas = MakeCanvas("Canvas", 0);
    MakeImage("board", canvas, {1080, 1920})->color = Color::Bytes(40, 40, 120);
    auto* panel = MakeRect("panel", canvas, {400, 400}, {0, 400});
    panel->AddComponent<engine::CameraImage>()->cameraPath = "PrefCamera";
    MakeImage("badge", canvas, {60, 60}, {0, 400})->color = Color::Bytes(255, 255, 255);
    StepFrames(1);
    Frame();
    // The panel spans 200 pixels around (270, 680); the model a quarter of that around its centre.
    EXPECT_TRUE(Near(At({270 + 20, 680}), 0, 255, 0)) << "the model over the board";
    EXPECT_TRUE(Near(At({270, 680}), 255, 255, 255)) << "the badge drawn after the panel covers the model";
    EXPECT_TRUE(Near(At({270 + 60, 680}), 40, 40, 120)) << "the model keeps to its size in the panel";
    EXPECT_TRUE(Near(At({270, 480}), 40, 40, 120)) << "the camera draws nowhere else";
    EXPECT_TRUE(Near(At({270, 100}), 40, 40, 120));
}

TEST_F(WorldRenderTest, EffectsTrailsAndLinesLeaveInkWhileTheyPlay) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    auto* fx = engine::GameObject::Create("hitFx");
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->Stop();  // it woke playing
    ps->duration = 1;
    ps->startColor = Color::Bytes(255, 255, 255);
    auto* lineObj = engine::GameObject::Create("line");
    auto* line = lineObj->AddComponent<engine::LineRenderer>();
    line->positions = {{-2, -3, 0}, {2, -3, 0}};
    line->startWidth = line->endWidth = 0.3f;
    StepFrames(1);
    Frame();
    const engine::Rect fxArea{270 - 150, 480 - 150, 300, 300};
    EXPECT_EQ(Inked(fxArea), 0) << "a stopped effect draws nothing";
    EXPECT_GT(Inked({270 - 150, 480 - 3 * 96 - 10, 300, 20}), 1000) << "the line";
    ps->Play();
    StepFrames(12);
    Frame();
    EXPECT_GT(Inked(fxArea), 100);
}

// A world loaded with its own camera rig (a play's scene beside the main frame) is seen through
// that rig's camera, even where its renderers sit outside the camera's own subtree.
TEST_F(WorldRenderTest, AWorldWithItsOwnRigIsSeenThroughThatRig) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true)->backgroundColor = Color::Bytes(0, 0, 0);
    auto* world = engine::GameObject::Create("PlayWorld");
    world->transform()->SetPosition({500, 0, 0});
    auto* rig = engine::GameObject::Create("CameraRig", world->transform());
    auto* cam = MakeCamera("PlayCamera", -1, {500, 0, -10}, false);
    cam->transform()->SetParent(rig->transform());
    cam->transform()->SetPosition({500, 0, -10});
    Block("road", {500, 0, 0}, Color::Bytes(0, 0, 255), "Quad", world->transform())
        ->transform()
        ->SetLocalScale({4, 4, 1});
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({270, 480}), 0, 0, 255)) << "the road is drawn by the rig's camera";
}

// A part the rig's second camera names is drawn by that camera alone, so lifting its viewport
// (the gun above the skin panel) lifts just that part.
TEST_F(WorldRenderTest, APartNamedByACameraMovesWithThatCamerasViewport) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true)->backgroundColor = Color::Bytes(0, 0, 0);
    auto* world = engine::GameObject::Create("PlayWorld");
    world->transform()->SetPosition({500, 0, 0});
    auto* rig = engine::GameObject::Create("CameraRig", world->transform());
    auto* road = MakeCamera("PlayCamera", -1, {500, 0, -10}, false);
    road->transform()->SetParent(rig->transform());
    auto* gunView = MakeCamera("PlayerCamera", -0.5f, {500, 0, -10}, false);
    gunView->transform()->SetParent(rig->transform());
    gunView->draws = {"Player"};
    gunView->rect = {0, 0.3f, 1, 1};
    auto* player = engine::GameObject::Create("Player", world->transform());
    Block("gun", {500, 0, 0}, Color::Bytes(0, 255, 0), "Quad", player->transform());
    Block("block", {502, 0, 0}, Color::Bytes(255, 0, 0), "Quad", world->transform());
    StepFrames(1);
    Frame();
    EXPECT_TRUE(Near(At({270, 480 + 288}), 0, 255, 0)) << "the gun is seen through its own raised view";
    EXPECT_TRUE(Near(At({270, 480}), 0, 0, 0)) << "and not by the road's camera";
    EXPECT_TRUE(Near(At({270 + 192, 480}), 255, 0, 0)) << "the road's camera still draws the rest";
}

// A sprite turned a quarter (the play's gun) or mirrored by a negative scale covers what its own
// corners say, not its unturned box.
TEST_F(WorldRenderTest, TurnedAndMirroredSpritesCoverWhereTheirCornersFall) {
    MakeCamera("Main Camera", 0, {0, 0, -10}, true);
    auto* go = engine::GameObject::Create("bar");
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr->SetSprite("Atlas/common", "white"));
    sr->color = Color::Bytes(255, 255, 0);
    for (float sign : {1.f, -1.f}) {
        SCOPED_TRACE(sign);
        go->transform()->SetLocalScale({20 * sign, 5, 1});  // 3.2 x 0.8 units: about 307 x 77 pixels
        go->transform()->SetLocalEulerAngles({0, 0, 90});
        StepFrames(1);
        Frame();
        EXPECT_TRUE(Near(At({270, 480 + 120}), 255, 255, 0)) << "turned upright";
        EXPECT_TRUE(Near(At({270 + 120, 480}), 0, 0, 0)) << "no longer across";
    }
}
