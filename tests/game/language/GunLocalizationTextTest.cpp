/*
 * Tests how GunLocalizationText puts language texts on widgets, using a fake widget that counts
 * its writes. The finder registered in SetUp binds the fakes on a label's object to its text and
 * textMeshPro targets, and MakeLabel builds such an object from template JSON. The tests create a
 * label, step frames so that it starts, and read what the fake holds, several of them after
 * changing the language, key or active state.
 */
#include "game/language/GunLocalizationText.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Template.h"
#include "engine/messages/Messages.h"
#include "tests/game/language/LanguageFixture.h"

namespace {

// Stands in for a text widget: plain state, and a count of writes so a test sees each relabel.
class FakeLabel : public engine::Component {
public:
    std::string text;
    int writes = 0;

protected:
    void Configure(const engine::Props& props) override { text = props.String("text"); }
};
ENGINE_COMPONENT(FakeLabel);

class LabelTest : public lang_test::LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        // The function-local static runs the registration once per process, although SetUp runs
        // before each test; the one finder then serves the labels of later tests too.
        static bool registered = [] {
            // The first fake on the object stands for the UI text, a second one for the 3-D text.
            GunLocalizationText::AddTextFinder([](GunLocalizationText& l) {
                std::vector<FakeLabel*> fakes;
                l.gameObject()->GetComponents(fakes);
                // The target captures a bare pointer to the widget, so it must not be used once
                // that component is gone.
                auto bind = [](FakeLabel* w) {
                    return LabelTarget{[w] { return w->text; },
                                       [w](const std::string& s) { w->text = s, ++w->writes; }};
                };
                if (fakes.size() > 0) l.text = bind(fakes[0]);
                if (fakes.size() > 1) l.textMeshPro = bind(fakes[1]);
            });
            return true;
        }();
        (void)registered;
    }

    // A label object as a screen template would carry it.
    FakeLabel* MakeLabel(const std::string& key, const std::string& initialText) {
        // The strings are joined in without JSON escaping, so a key or text holding a quote or
        // backslash would spoil the template. An empty key leaves the "key" field out altogether.
        const std::string json = R"({ "name": "label", "components": [ { "type": "FakeLabel", "text": ")" +
                                 initialText + R"(" }, { "type": "GunLocalizationText")" +
                                 (key.empty() ? "" : R"(, "key": ")" + key + "\"") + " } ] }";
        auto tmpl = engine::Template::Parse(json, "test/label");
        EXPECT_TRUE(tmpl);
        engine::GameObject* go = engine::Instantiate(tmpl);
        return go ? go->GetComponent<FakeLabel>() : nullptr;
    }
};

TEST_F(LabelTest, ShowsItsKeyAndRelabelsOnceOnEveryLanguageChange) {
    auto* table = Load("English");
    FakeLabel* a = MakeLabel("hello", "placeholder");
    FakeLabel* b = MakeLabel("two_lines", "");
    testing_support::StepFrames(1);
    EXPECT_EQ(a->text, "Hello");
    EXPECT_EQ(b->text, "First\nSecond");

    int posted = 0;
    auto sub = engine::Messages::Subscribe("LanguagleChangeUI", [&](const engine::Message&) { ++posted; });
    // Taken after the first frame, so the write that showed "Hello" is not counted and the check
    // below sees just the relabel caused by the language change.
    const int before = a->writes;
    table->Initialize("Languages", "French");
    EXPECT_EQ(a->text, "Bonjour");
    EXPECT_EQ(b->text, "Premier\nSecond");
    EXPECT_EQ(a->writes, before + 1);
    EXPECT_EQ(posted, 1);
}

// A label shown later (a button that appears after a while) reads in the language on the very
// frame it shows, not a frame later in the template's words.
TEST_F(LabelTest, ALabelShownLaterReadsInTheLanguageAtOnce) {
    Load("French");
    FakeLabel* a = MakeLabel("hello", "placeholder");
    a->gameObject()->SetActive(false);
    testing_support::StepFrames(2);
    // The text is put back while the object is inactive, and no frame is stepped after
    // SetActive(true), so "Bonjour" has to come from the activation itself.
    a->text = "placeholder";
    a->gameObject()->SetActive(true);
    EXPECT_EQ(a->text, "Bonjour");
}

TEST_F(LabelTest, EmptyKeyTakesTheLabelsOwnText) {
    Load("German");
    FakeLabel* label = MakeLabel("", "hello");
    testing_support::StepFrames(1);
    EXPECT_EQ(label->text, "Hallo");
    label->gameObject()->GetComponent<GunLocalizationText>()->ChangeKey("no_french");
    EXPECT_EQ(label->text, "Nur Deutsch");
}

TEST_F(LabelTest, WithBothTextsTheKeyComesFromThe3DTextAndBothAreWritten) {
    Load("French");
    // The object stays detached until both texts are set, so the label finds them when it starts.
    // "ui text" is not a key in the table, so taking the key from the other widget would fail the
    // checks below.
    auto go = engine::GameObject::CreateDetached("both");
    auto* ui = go->AddComponent<FakeLabel>();
    auto* mesh = go->AddComponent<FakeLabel>();
    ui->text = "ui text";
    mesh->text = "hello";
    auto* label = go->AddComponent<GunLocalizationText>();
    engine::GameObject::Attach(std::move(go), nullptr);
    testing_support::StepFrames(1);
    EXPECT_EQ(label->key, "hello");
    EXPECT_EQ(ui->text, "Bonjour");
    EXPECT_EQ(mesh->text, "Bonjour");
}

TEST_F(LabelTest, ALabelStartedBeforeTheFirstLoadKeepsItsTextUntilTheLoad) {
    // PutTable just fills the resource cache. Until Initialize reads it the table has no texts,
    // and the label leaves "Loading" in place.
    lang_test::PutTable(lang_test::kSmallTable);
    FakeLabel* label = MakeLabel("hello", "Loading");
    testing_support::StepFrames(1);
    EXPECT_EQ(label->text, "Loading");
    GunLanguagesTable::Instance()->Initialize("Languages", "French");
    EXPECT_EQ(label->text, "Bonjour");
}

TEST_F(LabelTest, ADestroyedLabelNoLongerListens) {
    auto* table = Load("English");
    FakeLabel* label = MakeLabel("hello", "");
    testing_support::StepFrames(1);
    EXPECT_EQ(table->OnLanguageChange.Count(), 1);
    engine::Destroy(label->gameObject());
    testing_support::StepFrames(1);
    EXPECT_EQ(table->OnLanguageChange.Count(), 0);
    table->Initialize("Languages", "French");  // must not reach the dead label
}

}  // namespace
