// Templates: building objects from JSON trees, settings, child binding errors, nesting, clones and
// scenes; and the shipped templates, which must all build.
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::StepFrames;
using testing_support::WriteFile;

namespace {

// Keeps what Configure read in public fields, so tests can compare them with the JSON.
class Label : public Component {
public:
    std::string text;
    int size = 0;
    Color color;
    std::vector<int> steps;

protected:
    // A missing fontSize gives 10 and a missing colour gives white; a value of the wrong type,
    // such as "big" for fontSize, has to end up in the log.
    void Configure(const Props& p) override {
        text = p.String("text");
        size = p.Int("fontSize", 10);
        color = p.GetColor("color", Color::White());
        steps = p.IntList("steps");
    }
};
// Lets templates name this class as "type": "Label".
ENGINE_COMPONENT(Label);

class Panel : public Component {
public:
    // Null until Awake binds it; the label belongs to the child object, not to the panel.
    Label* title = nullptr;
    bool awoken = false;

protected:
    // The path is relative to the panel's own object, so children must exist before Awake runs.
    // The flag is set ahead of the lookup and therefore tells only that Awake began, not that the
    // child was found.
    void Awake() override {
        awoken = true;
        title = FindChild<Label>("top/title");
    }
};
ENGINE_COMPONENT(Panel);

struct TemplateTest : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        // Templates then load from the test's own data folder, where Put writes them.
        Resources::SetRoots({data_.path()});
    }
    // Takes the path as LoadTemplate does, without extension: "Prefabs/Panel" is written to
    // Prefabs/Panel.json under the data folder.
    void Put(const std::string& path, const std::string& json) { WriteFile(data_ / (path + ".json"), json); }
};

}  // namespace

TEST_F(TemplateTest, BuildsTheTreeWithSettingsAndBindsChildrenInAwake) {
    Put("Prefabs/Panel", R"({"name":"Panel","position":[1,2,3],"scale":2,
      "components":[{"type":"Panel"}],
      "children":[{"name":"top","children":[{"name":"title","tag":"Title",
        "components":[{"type":"Label","text":"Hi","fontSize":48,"color":"#FFEF1A","steps":[1,2,3]}]}]},
        {"name":"hidden","active":false}]})");
    GameObject* go = Instantiate(Resources::LoadTemplate("Prefabs/Panel"));
    ASSERT_NE(go, nullptr);
    auto* panel = go->GetComponent<Panel>();
    // Stops here on a null, since the lines below go through panel and title.
    ASSERT_TRUE(panel && panel->awoken && panel->title);
    EXPECT_EQ(panel->title->text, "Hi");
    EXPECT_EQ(panel->title->size, 48);
    EXPECT_EQ(panel->title->color, Color::Bytes(0xFF, 0xEF, 0x1A));
    EXPECT_EQ(panel->title->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(panel->title->gameObject()->tag(), "Title");
    EXPECT_EQ(go->transform()->localScale().x, 2);
    EXPECT_EQ(go->transform()->localPosition().y, 2);
    // Find has to reach inactive children too, or this would go through a null pointer.
    EXPECT_FALSE(go->transform()->Find("hidden")->gameObject()->activeSelf());
    EXPECT_EQ(go->sourceTemplate(), "Prefabs/Panel");
}

TEST_F(TemplateTest, BrokenTemplatesAreContentErrorsThatNameTheTemplateAndPath) {
    // One broken template and a piece of text its log message must hold. In order: a child that
    // Awake looks for is absent, a component type is unknown, a setting has the wrong type, and
    // the JSON is cut short.
    struct Case {
        const char* json;
        const char* expect;
    };
    const Case cases[] = {
        {R"({"name":"P","components":[{"type":"Panel"}],"children":[{"name":"top"}]})", "top/title"},
        {R"({"name":"P","components":[{"type":"NoSuchThing"}]})", "NoSuchThing"},
        {R"({"name":"P","components":[{"type":"Label","fontSize":"big"}]})", "fontSize"},
        {R"({"name":"P", "children": [ )", "Prefabs/Broken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each round rewrites the same path, so a cached template from the round before must not
        // be served again.
        Resources::ClearCache();
        Put("Prefabs/Broken", c.json);
        // Messages from earlier cases all name Prefabs/Broken and would satisfy the check below.
        log_.Clear();
        GameObject* go = Instantiate(Resources::LoadTemplate("Prefabs/Broken"));
        if (go) {
            StepFrames(1);  // an Awake error is caught and logged, the object stays
        }
        EXPECT_TRUE(log_.Contains(c.expect)) << testing::PrintToString(log_.Lines());
        EXPECT_TRUE(log_.Contains("Prefabs/Broken")) << testing::PrintToString(log_.Lines());
    }
}

TEST_F(TemplateTest, NestedTemplatesOverrideTheRootAndAddTheirParts) {
    Put("Prefabs/Title", R"({"name":"title","components":[{"type":"Label","text":"base"}]})");
    // The node under "top" has no name of its own: it comes from the nested root, "title", which
    // is what lets Panel find "top/title". The position is given here and lands on that same root.
    Put("Prefabs/Card", R"({"name":"Card","children":[{"name":"top","children":[
        {"template":"Prefabs/Title","position":[0,5,0]}]}],"components":[{"type":"Panel"}]})");
    GameObject* go = Instantiate(Resources::LoadTemplate("Prefabs/Card"));
    ASSERT_NE(go, nullptr);
    auto* panel = go->GetComponent<Panel>();
    ASSERT_NE(panel->title, nullptr);
    EXPECT_EQ(panel->title->text, "base");
    EXPECT_EQ(panel->title->transform()->localPosition().y, 5);
}

TEST_F(TemplateTest, CloningAnInstanceRebuildsItFromItsTemplate) {
    Put("Prefabs/Title", R"({"name":"title","components":[{"type":"Label","text":"base"}]})");
    GameObject* a = Instantiate(Resources::LoadTemplate("Prefabs/Title"));
    // Three changes to the live object: the name and position carry over to the clone, the
    // component's text does not.
    a->SetName("renamed");
    a->transform()->SetLocalPosition({4, 0, 0});
    a->GetComponent<Label>()->text = "changed at run time";
    GameObject* b = Instantiate(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "renamed");
    EXPECT_EQ(b->transform()->localPosition().x, 4);
    EXPECT_EQ(b->GetComponent<Label>()->text, "base")
        << "a clone starts from the template, not the live state";
    // An object made in code has no template to rebuild from, so cloning it yields null.
    EXPECT_EQ(Instantiate(*GameObject::Create("code-built")), nullptr);
}

TEST_F(TemplateTest, LoadSceneReplacesTheActiveSceneByTheTemplateRoots) {
    // The root "Two" stands for the scene itself: its children become the scene's roots, so the
    // paths below start at Canvas.
    Put("Scenes/Two",
        R"({"name":"Two","children":[{"name":"Canvas","children":[{"name":"SafeArea"}]},{"name":"Cam"}]})");
    // Must be gone as soon as LoadScene returns; no frame is stepped in between.
    GameObject::Create("old");
    ASSERT_TRUE(LoadScene("Scenes/Two"));
    EXPECT_EQ(GameObject::Find("old"), nullptr);
    EXPECT_NE(GameObject::Find("Canvas/SafeArea"), nullptr);
    EXPECT_NE(GameObject::Find("Cam"), nullptr);
    EXPECT_FALSE(LoadScene("Scenes/Missing"));
}

// Every template the game ships builds and wakes without a content error.
TEST_F(TemplateTest, EveryShippedTemplateInstantiates) {
    // Atlases are drawn at build time, so the generated tree is part of what ships.
    Resources::SetRoots(
        {testing_support::AssetsDir() / "Resources", testing_support::BuildDir() / "Resources"});
    // Comes before the loop because the prefabs are built under this scene's Canvas/SafeArea.
    ASSERT_TRUE(LoadScene("Scenes/MainFrame"));
    for (const char* folder : {"Prefabs", "Scenes"}) {
        for (const std::string& path : Resources::List(folder, ".json")) {
            SCOPED_TRACE(path);
            // Cleared for each template, so an error is reported under the path that caused it.
            log_.Clear();
            auto tmpl = Resources::LoadTemplate(path);
            ASSERT_NE(tmpl, nullptr);
            if (std::string_view(folder) == "Scenes") continue;  // loaded above or parsed here
            GameObject* go = Instantiate(tmpl, GameObject::Find("Canvas/SafeArea")->transform());
            ASSERT_NE(go, nullptr);
            // Removed at once so that prefabs do not pile up in the scene; the log is read
            // afterwards and so covers destruction as well.
            DestroyImmediate(go);
            EXPECT_FALSE(log_.Contains("Error")) << testing::PrintToString(log_.Lines());
        }
    }
}

// One name, one type: two under one name would leave templates building whichever registered last.
TEST(ComponentRegistry, ASecondTypeUnderATakenNameStopsDebugBuilds) {
    // This style runs the death test's child by starting the test program afresh rather than only
    // forking, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Impostor : Component {};
    // Without an existing "Image" the call below would be a first registration and break no rule.
    ASSERT_TRUE(ComponentRegistry::Has("Image"));
    // In builds with NDEBUG this macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(
        ComponentRegistry::Register("Image", [] { return std::unique_ptr<Component>(new Impostor); }),
        "contract broken: two component types registered under one name");
}
