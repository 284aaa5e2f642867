/*
 * Opens layers through GunLayerManager and checks where each one lands, which are reused and what
 * closing does to the shared record of current, last and child layers. That record is static, so
 * the order of ShowLayer and Close calls within a test decides the expected values. Further tests
 * cover the design size, the blocking of input, the pop animations and the passing of a click to
 * what lies beneath. The fixture loads the main scene first, since its canvases are the parents
 * the layers are opened under.
 */
#include "game/ui/GunLayerManager.h"

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "game/base/GunGlobalFunc.h"
#include "game/ui/LayerBase.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;
using L = GunConsts::Layer;

class GunLayerManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(LoadMainScene());
    }
    // A layer opened without a parent has no path to give, so it gets a fixed text that can be
    // compared like the others.
    static std::string ParentPath(LayerBase* l) {
        auto* p = l->gameObject()->parent();
        return p ? p->Path() : "(scene root)";
    }
};

TEST_F(GunLayerManagerTest, EveryLayerOpensWhereItsModeSays) {
    engine::GameObject* page = engine::GameObject::Find("Canvas/SafeArea");
    for (L layer : GunConsts::AllLayers()) {
        SCOPED_TRACE(std::string(GunConsts::LayerName(layer)));
        // The same parent is offered to each layer; a PopUp ignores it and goes to Canvas_High.
        LayerBase* l = GunLayerManager::ShowLayer(layer, page->transform());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->mLayer, layer);
        EXPECT_EQ(l->gameObject()->name(), GunConsts::LayerName(layer));
        EXPECT_TRUE(l->gameObject()->activeInHierarchy());
        switch (l->mOpenMode) {
            case eLayerOpen::PopUp:
                EXPECT_EQ(ParentPath(l), "Canvas_High");
                break;
            default:
                EXPECT_EQ(ParentPath(l), "Canvas/SafeArea");
                break;
        }
    }
    // A child page opened without a parent lands at the scene root, except settings.
    EXPECT_EQ(ParentPath(GunLayerManager::ShowLayer(L::UISongLayer)), "(scene root)");
    EXPECT_EQ(ParentPath(GunLayerManager::ShowLayer(L::GunSetLayer)), "Canvas/SafeArea");
}

TEST_F(GunLayerManagerTest, NormalLayerIsReShownWhileItLivesAndTracksThePages) {
    LayerBase* main = GunLayerManager::ShowLayer(L::GunMainLayer);
    ASSERT_TRUE(main);
    EXPECT_EQ(GunLayerManager::curShowLayer, L::GunMainLayer);
    // Hidden but not closed, so the manager still holds it; showing it again below must return
    // this same object and activate it.
    main->gameObject()->SetActive(false);
    GunLayerManager::ShowLayer(L::GameLoadLayer);
    EXPECT_EQ(GunLayerManager::curShowLayer, L::GameLoadLayer);

    EXPECT_EQ(GunLayerManager::ShowLayer(L::GunMainLayer), main);  // the live one, re-shown
    EXPECT_TRUE(main->gameObject()->activeSelf());
    EXPECT_EQ(GunLayerManager::curShowLayer, L::GunMainLayer);

    // Close records the layer as the last one and drops it from normalLayers, so the next
    // ShowLayer has nothing to reuse.
    main->Close();
    EXPECT_EQ(GunLayerManager::curLastLayer, L::GunMainLayer);
    EXPECT_EQ(GunLayerManager::normalLayers.count(L::GunMainLayer), 0u);
    // Lets a frame pass before the children are counted; the closed page must have left SafeArea
    // for the count to be 2.
    StepFrames(1);
    LayerBase* again = GunLayerManager::ShowLayer(L::GunMainLayer);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(engine::GameObject::Find("Canvas/SafeArea")->childCount(),
              2);  // the new main and the load screen

    // Second and PopUp layers are always new.
    EXPECT_NE(GunLayerManager::ShowLayer(L::GunRateLayer), GunLayerManager::ShowLayer(L::GunRateLayer));
}

TEST_F(GunLayerManagerTest, HideCloseKeepsCurLastLayerAndOnlyDeactivates) {
    // Puts a known value in curLastLayer first, so that the check after songs->Close() can tell an
    // untouched value from an overwritten one.
    GunLayerManager::ShowLayer(L::GameOverLayer)->Close();
    EXPECT_EQ(GunLayerManager::curLastLayer, L::GameOverLayer);
    LayerBase* songs =
        GunLayerManager::ShowLayer(L::UISongLayer, engine::GameObject::Find("Canvas/SafeArea")->transform());
    EXPECT_EQ(GunLayerManager::childLayer, L::UISongLayer);
    GunLayerManager::ShowLayer(L::ShopLayer, engine::GameObject::Find("Canvas/SafeArea")->transform());
    EXPECT_EQ(GunLayerManager::childLayer, L::ShopLayer);
    // ShopLayer is the child layer by now. Closing the song list hides it and leaves curLastLayer
    // as it was.
    songs->Close();
    StepFrames(1);
    EXPECT_EQ(GunLayerManager::curLastLayer, L::GameOverLayer);
    // The Ref tells whether the object still lives after a frame has passed; the raw pointer alone
    // could not.
    ASSERT_TRUE(engine::Ref<LayerBase>(songs));
    EXPECT_FALSE(songs->gameObject()->activeSelf());
    songs->gameObject()->SetActive(true);  // re-shown by its owner: the hook runs again
    EXPECT_EQ(GunLayerManager::childLayer, L::UISongLayer);
}

TEST_F(GunLayerManagerTest, MissingTemplateOrBaseGivesNone) {
    TempDir dir;
    // This template exists but lists no components, so there is no LayerBase to return. The
    // temporary folder becomes the only root, which leaves GMLayer without any template.
    WriteFile(dir / "Prefabs/Layers/WelComeLayer.json", R"({ "name": "WelComeLayer", "rect": {} })");
    engine::Resources::SetRoots({dir.path()});
    EXPECT_EQ(GunLayerManager::ShowLayer(L::WelComeLayer), nullptr);
    EXPECT_EQ(GunLayerManager::ShowLayer(L::GMLayer), nullptr);
    EXPECT_EQ(GunLayerManager::ShowLayer(static_cast<L>(23)), nullptr);
    // The object built from the incomplete template must not stay behind in the scene.
    EXPECT_EQ(engine::GameObject::Find("WelComeLayer"), nullptr);
}

// The design width is the reference's; the height is the main canvas's column (the window layout
// rule), which follows the window as the canvases refit: taller on a 9:20 phone, the reference's
// own on the phone's shape and on any landscape window.
TEST_F(GunLayerManagerTest, DesignHeightIsTheMainCanvasColumnAndFollowsAResize) {
    // In portrait the height is the window height scaled by 1080 over its width: 900x2100 gives
    // 2100 * 1080 / 900 = 2520. The landscape 1280x720 gives the reference's 1920 instead.
    for (auto [w, h, height] : {std::tuple{1080, 2400, 2400.f}, std::tuple{1080, 1920, 1920.f},
                                std::tuple{1280, 720, 1920.f}, std::tuple{900, 2100, 2520.f}}) {
        engine::Screen::SetResolution(w, h);
        // The canvases are refitted by hand because no frame runs here, and height() must be read
        // after that.
        for (engine::Canvas* c : engine::Canvas::SortedRootCanvases()) c->FitToScreen();
        EXPECT_FLOAT_EQ(GunLayerManager::width(), 1080);
        EXPECT_NEAR(GunLayerManager::height(), height, 0.01f) << w << "x" << h;
    }
    EXPECT_NE(GunLayerManager::uiCamera(), nullptr);
    EXPECT_EQ(GunLayerManager::uiCamera(), GunLayerManager::canvas()->worldCamera());
    ASSERT_NE(GunLayerManager::prefCamera(), nullptr);
    EXPECT_NE(GunLayerManager::prefCamera()->transform()->Find("PrefRoot"), nullptr);
    EXPECT_NE(GunLayerManager::highCanvas(), GunLayerManager::canvas());
}

TEST_F(GunLayerManagerTest, OperationsOffBlocksTheMainCanvasButNotPopUps) {
    int pageClicks = 0, popClicks = 0;
    LayerBase* page = GunLayerManager::ShowLayer(L::GunMainLayer);
    // The two buttons are 200 wide and stand at -300 and 300, so they do not overlap and each tap
    // can reach only its own.
    MakeButton("btn", page->gameObject(), {200, 200}, {-300, 0}, &pageClicks);
    LayerBase* pop = GunLayerManager::ShowLayer(L::GameTipLayer);
    pop->gameObject()->GetComponent<engine::Image>()->raycastTarget = false;  // let the page be reached
    MakeButton("btn", pop->gameObject(), {200, 200}, {300, 0}, &popClicks);

    GunLayerManager::SetOperationsState(false);
    // Tap returns true even while the page is blocked, so the click counters are what prove the
    // difference.
    EXPECT_TRUE(Tap("Canvas/SafeArea/GunMainLayer/btn"));
    EXPECT_TRUE(Tap("Canvas_High/GameTipLayer/btn"));
    EXPECT_EQ(pageClicks, 0);
    EXPECT_EQ(popClicks, 1);
    GunLayerManager::SetOperationsState(true);
    Tap("Canvas/SafeArea/GunMainLayer/btn");
    EXPECT_EQ(pageClicks, 1);
}

TEST_F(GunLayerManagerTest, PopInAndPopOutAnimations) {
    auto* panel = GunLayerManager::ShowLayer(L::GunRateLayer)->transform();
    // Opening starts at scale 0, overshoots to 1.1 at 0.3 seconds and settles at 1 at 0.4.
    GunLayerManager::layerShowAni(panel);
    EXPECT_EQ(panel->localScale(), (engine::Vec3{0, 0, 0}));
    StepSeconds(0.3f);
    EXPECT_NEAR(panel->localScale().x, 1.1f, 1e-3);
    StepSeconds(0.1f);
    EXPECT_NEAR(panel->localScale().x, 1.f, 1e-3);

    int closed = 0;
    // Closing first swells to 1.2 at 0.1 seconds and then shrinks to 0 at 0.3. The callback must
    // come at the end and once, so the counter is read at both points.
    GunLayerManager::layerCloseAni(panel, [&] { ++closed; });
    StepSeconds(0.1f);
    EXPECT_NEAR(panel->localScale().x, 1.2f, 1e-3);
    EXPECT_EQ(closed, 0);
    StepSeconds(0.2f);
    EXPECT_NEAR(panel->localScale().x, 0.f, 1e-3);
    EXPECT_EQ(closed, 1);
}

TEST_F(GunLayerManagerTest, PassEventForwardsToWhatLiesBeneathButNotToTheSender) {
    int below = 0, guide = 0;
    LayerBase* page = GunLayerManager::ShowLayer(L::GunMainLayer);
    // Same size and place as the guide button, which lies above it on Canvas_High, so a direct tap
    // reaches only the guide.
    MakeButton("real", page->gameObject(), {200, 200}, {}, &below);
    LayerBase* over = GunLayerManager::ShowLayer(L::GuideLayer);
    engine::Button* guideBtn = MakeButton("guideBtn", over->gameObject(), {200, 200}, {}, &guide);
    // The guide button finishes its step and passes the click on.
    guideBtn->onClick.AddListener([&] {
        // The event is built by hand and needs the button's screen point, as the position decides
        // what lies beneath.
        engine::PointerEventData data;
        data.position = ScreenPointOf(*guideBtn->gameObject());
        // The sender is passed so that it can be left out. If it received the click again, this
        // listener would run again and the guide count would go past 1.
        GunGlobalFunc::PassEvent(data, engine::PointerHandler::PointerClick, guideBtn->gameObject());
    });
    EXPECT_TRUE(Tap("Canvas_High/GuideLayer/guideBtn"));
    EXPECT_EQ(guide, 1);
    EXPECT_EQ(below, 1);
}
