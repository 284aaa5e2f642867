/*
 * Checks an Animator from the outside: templates parsed from inline JSON are instantiated,
 * StepSeconds moves engine time on, and the tests read back state info or the look of the object.
 * The first two tests share the fixture's chest, whose states have no keys, so they deal with
 * timing alone. The later ones build their own objects, because they need components for the alpha
 * and scale keys to act on. Times in the JSON are seconds, while normalizedTime is a fraction of
 * the state's length.
 */
#include "engine/anim/Animator.h"

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Renderers.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto tmpl = Template::Parse(
            R"({ "name": "chest", "components": [ { "type": "Animator", "defaultState": "idle",
            "states": [ { "name": "idle", "length": 1, "loop": true }, { "name": "open", "length": 0.5 } ] } ] })",
            "test/chest");
        anim = Instantiate(*tmpl)->GetComponent<Animator>();
    }
    // Borrowed from the object that SetUp instantiates; the fixture never deletes it.
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, PlaysStatesByNameFromTheirStartAndReportsNormalisedTime) {
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("idle"));
    // The idle state lasts 1 s, so 1.5 s reads as 1.5: one whole loop and half of the next.
    StepSeconds(1.5f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 1.5f, 1e-3);  // looping keeps counting

    EXPECT_TRUE(anim->Play("open"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0);
    // A quarter second of a 0.5 s state is 0.5 normalised.
    StepSeconds(0.25f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-3);
    EXPECT_FALSE(anim->IsFinished());
    // That makes 0.75 s in a 0.5 s state: without looping, the time stops at 1 instead of reading
    // 1.5.
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().normalizedTime, 1);
    EXPECT_TRUE(anim->IsFinished());

    // An unknown name is refused and the current state stays as it was.
    EXPECT_FALSE(anim->Play("missing"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("open"));
}

TEST_F(AnimatorTest, SpeedScalesAndZeroFreezes) {
    // The third argument is a normalised start, not seconds: 0.2 of 0.5 s puts the state 0.1 s in.
    anim->Play("open", -1, 0.2f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5);
    anim->speed = 0;
    StepSeconds(1);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5);
    // At double speed 0.1 s counts as 0.2 s, which is 0.4 of the length: 0.2 + 0.4 = 0.6.
    anim->speed = 2;
    StepSeconds(0.1f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-3);
    // Speed is still 2 here, so only the time scale can be holding the state still.
    Time::SetTimeScale(0);
    StepSeconds(1);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-3);
}

// Keyed states drive what the player sees: a flash fades its sprite and a pop scales its object,
// holding the last key once played out; a state without keys leaves the look alone.
TEST_F(AnimatorTest, KeyedStatesFadeAndScaleTheirObject) {
    auto tmpl = Template::Parse(
        R"({ "name": "flash", "components": [ { "type": "SpriteRenderer" }, { "type": "Animator",
        "defaultState": "idle", "states": [ { "name": "idle", "length": 1, "loop": true },
        { "name": "hit", "length": 0.4, "alpha": [0, 0, 0.1, 1, 0.4, 0], "scale": [0, 2, 0.4, 1] } ] } ] })",
        "test/flash");
    GameObject* go = Instantiate(*tmpl);
    auto* sprite = go->GetComponent<SpriteRenderer>();
    auto* a = go->GetComponent<Animator>();
    // A value that no key holds, so any write by the idle state would show.
    sprite->color.a = 0.25f;
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.25f) << "idle has no keys";

    ASSERT_TRUE(a->Play("hit"));
    EXPECT_FLOAT_EQ(sprite->color.a, 0) << "the first key applies at once";
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2);
    // At 0.1 s alpha is on its middle key, 1, while scale is a quarter of the way from 2 to 1: 2 -
    // 0.25 = 1.75.
    StepSeconds(0.1f);
    EXPECT_NEAR(sprite->color.a, 1, 0.02);
    EXPECT_NEAR(go->transform()->localScale().y, 1.75f, 0.02);
    StepSeconds(1);
    EXPECT_FLOAT_EQ(sprite->color.a, 0);
    EXPECT_FLOAT_EQ(go->transform()->localScale().z, 1);

    // Three numbers make one whole pair, 0 and 1, and a time of 0.5 with no value.
    auto bad = Template::Parse(R"({ "name": "bad", "components": [ { "type": "Animator",
        "states": [ { "name": "s", "alpha": [0, 1, 0.5] } ] } ] })",
                               "test/bad");
    EXPECT_EQ(Instantiate(*bad), nullptr) << "a key without its value is a content fault";
    EXPECT_TRUE(log_.Contains("Animator state 's': \"alpha\" needs time, value pairs"));
}

// The fade goes to one component, the same whichever module's library registered first: a canvas
// group (it fades a whole subtree) before a sprite renderer before an image; the others keep their
// colour.
TEST_F(AnimatorTest, AlphaKeysFadeTheCanvasGroupElseTheSpriteElseTheImage) {
    struct Case {
        const char* components;
        float group, sprite, image;  // alpha of each after the key; -1 where the object has none
    } cases[] = {
        {R"({ "type": "Image" }, { "type": "SpriteRenderer" }, { "type": "CanvasGroup" }, )", 0.5f, 1, 1},
        {R"({ "type": "Image" }, { "type": "SpriteRenderer" }, )", -1, 0.5f, 1},
        {R"({ "type": "Image" }, )", -1, -1, 0.5f},
        {"", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        // No state is named as the default and no time is stepped: the only state must start, and
        // its key at time 0 must apply, within Instantiate.
        auto tmpl = Template::Parse(std::string(R"({ "name": "fade", "components": [ )") + c.components +
                                        R"({ "type": "Animator", "states": [
            { "name": "half", "length": 1, "alpha": [0, 0.5] } ] } ] })",
                                    "test/fade");
        GameObject* go = Instantiate(*tmpl);
        ASSERT_NE(go, nullptr);
        auto* group = go->GetComponent<CanvasGroup>();
        auto* sprite = go->GetComponent<SpriteRenderer>();
        auto* image = go->GetComponent<Image>();
        EXPECT_FLOAT_EQ(group ? group->alpha : -1.f, c.group);
        EXPECT_FLOAT_EQ(sprite ? sprite->color.a : -1.f, c.sprite);
        EXPECT_FLOAT_EQ(image ? image->color.a : -1.f, c.image);
    }
}
