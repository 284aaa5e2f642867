// Every template shipped in assets/Resources builds and wakes without an error, and every layer
// template has its LayerBase, so a broken template never ships.
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/LayerBase.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

class TemplatesTest : public EngineTest {};

TEST_F(TemplatesTest, EveryTemplateInstantiatesCleanly) {
    // Boot has read the tables before any screen opens; screens fill themselves from them.
    ASSERT_GT(LoadShippedTables(), 0);
    // The templates are parented under Canvas/SafeArea, so the scene has to exist before the loop.
    ASSERT_TRUE(LoadMainScene());
    auto paths = engine::Resources::List("Prefabs", ".json");
    // An empty list would otherwise let the loop pass without checking anything.
    ASSERT_FALSE(paths.empty());
    for (auto& path : paths) {
        SCOPED_TRACE(path);
        // Drops messages from the scene load and from earlier templates, so an error is charged to
        // the path being tested.
        log_.Clear();
        auto tmpl = engine::Resources::LoadTemplate(path);
        ASSERT_TRUE(tmpl);
        engine::GameObject* go =
            engine::Instantiate(tmpl, engine::GameObject::Find("Canvas/SafeArea")->transform());
        ASSERT_NE(go, nullptr);
        StepFrames(1);
        EXPECT_EQ(log_.Count("[ERROR]"), 0) << "errors while " << path << " woke";
        // Matches both "Error" and "error", catching messages that lack the [ERROR] tag.
        EXPECT_FALSE(log_.Contains("rror")) << "errors while " << path << " woke";
        // Removed at once, so the next template does not wake beside this one.
        engine::DestroyImmediate(go);
    }
}

TEST_F(TemplatesTest, EveryLayerHasATemplateWithItsBase) {
    for (GunConsts::Layer layer : GunConsts::AllLayers()) {
        std::string path = "Prefabs/Layers/" + std::string(GunConsts::LayerName(layer));
        SCOPED_TRACE(path);
        auto tmpl = engine::Resources::LoadTemplate(path);
        ASSERT_TRUE(tmpl);
        // Building is enough to inspect the components and name; this test loads no scene.
        auto built = tmpl->Build();
        EXPECT_NE(built->GetComponent<LayerBase>(), nullptr);
        // The name becomes part of the object's path, and other tests find layers by paths such as
        // Canvas/SafeArea/GunMainLayer.
        EXPECT_EQ(built->name(), GunConsts::LayerName(layer));
    }
}

TEST_F(TemplatesTest, FirstSceneHasTheCanvasesAndCameras) {
    ASSERT_TRUE(LoadMainScene());
    for (const char* path :
         {"Canvas", "Canvas/SafeArea", "Canvas_High", "PrefCamera", "PrefCamera/PrefRoot", "UICamera"}) {
        EXPECT_NE(engine::GameObject::Find(path), nullptr) << path;
    }
}
