// The best gun's showcase under the preview camera: which model it shows, the charm on it, turning
// by drags, and the show-only form that turns a model already there.
#include "game/composition/GunDragPanelBase.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/scene/Renderers.h"
#include "tests/game/composition/BoardFixture.h"

using namespace testing_support;

namespace {
const std::string kPanel = "Canvas/SafeArea/GunCompositionLayer/dragPanel";

engine::Transform* PrefRoot() {
    return engine::GameObject::Find("PrefCamera/PrefRoot")->transform();
}
// How far a model is turned about the world's vertical axis, in degrees (-180..180].
float Yaw(const engine::Transform* t) {
    const engine::Vec3 ahead = t->rotation().Rotate({0, 0, 1});
    return std::atan2(ahead.x, ahead.z) * 180.0f / 3.14159265f;
}
}  // namespace

class GunDragPanelBaseTest : public BoardTest {
protected:
    GunDragPanelBase* Showcase() {
        return engine::GameObject::Find(kPanel)->GetComponent<GunDragPanelBase>();
    }
};

TEST_F(GunDragPanelBaseTest, ShowsTheBestGunWithTheEquippedCharmAndTheEffect) {
    GunGameData::CharmSkinId("8002");
    Board({3}, 3);
    Open();
    engine::Transform* model = Showcase()->target();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->parent(), PrefRoot());
    EXPECT_EQ(model->gameObject()->name(), "6008_handgun3");
    engine::Transform* charm = model->GetChild(0)->Find("gun/root/charm_root/8002");
    ASSERT_NE(charm, nullptr);
    EXPECT_TRUE(charm->gameObject()->GetComponent<engine::SpriteRenderer>()->sprite);
    EXPECT_TRUE(model->gameObject()->GetComponentInChildren<engine::SpriteRenderer>()->sprite);
    EXPECT_NE(PrefRoot()->Find("ui_basefx"), nullptr);
}

TEST_F(GunDragPanelBaseTest, HidingPutsTheModelAwayAndShowingBringsTheNewBest) {
    Board({3, 4}, 3);
    GunCompositionLayer* layer = Open();
    ASSERT_EQ(Showcase()->target()->gameObject()->name(), "6009_handgun4");
    engine::GameObject* shown = Showcase()->target()->gameObject();
    layer->Close();
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(PrefRoot()->Find("ui_basefx")->gameObject()->activeSelf());

    GunCompositionUtil::SetGun(2, GunTable::Instance()->GetGunData(4));
    GunCompositionUtil::CompositionGun(1, 2);  // a level 5 while the board is away
    GunCompositionUtil::RefreshCurGunData();
    layer->gameObject()->SetActive(true);
    StepFrames(1);
    ASSERT_TRUE(Showcase()->target());
    EXPECT_EQ(Showcase()->target()->gameObject()->name(), "6010_smg1");
    EXPECT_TRUE(Showcase()->target()->gameObject()->activeInHierarchy());
    int models = 0;
    for (int i = 0; i < PrefRoot()->childCount(); ++i)
        models += PrefRoot()->GetChild(i)->name() != "ui_basefx";
    EXPECT_EQ(models, 1) << "the old model went";
}

TEST_F(GunDragPanelBaseTest, DragsTurnTheModelAgainstTheFingerByHalfADegreePerPixel) {
    Board({2}, 2);
    Open();
    GunDragPanelBase* showcase = Showcase();
    engine::PointerEventData data;
    data.position = {500, 900};
    showcase->OnBeginDrag(data);
    for (float x : {540.0f, 600.0f}) {
        data.position = {x, 900};
        showcase->OnDrag(data);
    }
    EXPECT_NEAR(Yaw(showcase->target()), -50.0f, 0.01f);
    data.position = {560, 930};  // back 40 pixels; vertical movement does nothing
    showcase->OnDrag(data);
    EXPECT_NEAR(Yaw(showcase->target()), -30.0f, 0.01f);

    // The same through real input: a drag to the right turns it further the same way.
    Drag(ScreenPointOf(kPanel), ScreenPointOf(kPanel) + engine::Vec2{120, 0}, 6);
    EXPECT_LT(Yaw(showcase->target()), -60.0f);
}

TEST_F(GunDragPanelBaseTest, ShowOnlyFormTurnsTheModelAlreadyThereAndPutsItBack) {
    Board({2}, 2);
    engine::GameObject* model =
        engine::Instantiate(engine::Resources::LoadTemplate("Prefabs/GunUI/6007_handgun2"), PrefRoot());
    model->transform()->SetLocalPosition({3, 0, 0});
    auto* holder = engine::GameObject::Create("showcase");
    auto* showcase = holder->AddComponent<GunDragPanelBase>();
    showcase->isOnlyShow = true;
    StepSeconds(0.3f);
    ASSERT_EQ(showcase->target(), model->transform());
    EXPECT_NEAR(Yaw(model->transform()), 0.0f, 1e-3f) << "still for the first half second";
    StepSeconds(0.5f);
    const float turned = Yaw(model->transform());
    EXPECT_GT(std::abs(turned), 5.0f);
    engine::DestroyImmediate(holder);
    EXPECT_NEAR(Yaw(model->transform()), 0.0f, 1e-3f);
    EXPECT_EQ(model->transform()->localPosition(), (engine::Vec3{0, 0, 0}));
}

namespace {

// The new-gun pop-up can come up while the board (which keeps the model) is hidden or was never
// opened: its show-only panel then shows the best gun all the same, and leaves PrefRoot as it
// found it.
TEST_F(GunDragPanelBaseTest, ShowOnlyFormShowsTheBestGunWithoutTheBoard) {
    Board({3}, 3);
    for (const bool hiddenModel : {false, true}) {
        SCOPED_TRACE(hiddenModel ? "the board's model put away" : "no model yet");
        engine::GameObject* kept = nullptr;
        if (hiddenModel) {
            kept = engine::Instantiate(engine::Resources::LoadTemplate("Prefabs/GunUI/6008_handgun3"),
                                       PrefRoot());
            kept->SetName("6008_handgun3");
            kept->SetActive(false);
        }
        auto* holder = engine::GameObject::Create("showcase");
        auto* showcase = holder->AddComponent<GunDragPanelBase>();
        showcase->isOnlyShow = true;
        StepFrames(2);
        ASSERT_NE(showcase->target(), nullptr);
        EXPECT_EQ(showcase->target()->gameObject()->name(), "6008_handgun3");
        EXPECT_TRUE(showcase->target()->gameObject()->activeInHierarchy());
        engine::DestroyImmediate(holder);
        StepFrames(1);
        if (hiddenModel) {
            EXPECT_FALSE(kept->activeSelf()) << "the board's model goes back to sleep";
            engine::DestroyImmediate(kept);
        }
        EXPECT_EQ(PrefRoot()->childCount(), 0) << "nothing left under PrefRoot";
    }
}

}  // namespace
