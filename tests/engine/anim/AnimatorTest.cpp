#include "engine/anim/Animator.h"

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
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
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, PlaysStatesByNameFromTheirStartAndReportsNormalisedTime) {
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("idle"));
    StepSeconds(1.5f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 1.5f, 1e-3);  // looping keeps counting

    EXPECT_TRUE(anim->Play("open"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0);
    StepSeconds(0.25f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-3);
    EXPECT_FALSE(anim->IsFinished());
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().normalizedTime, 1);
    EXPECT_TRUE(anim->IsFinished());

    EXPECT_FALSE(anim->Play("missing"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("open"));
}

TEST_F(AnimatorTest, SpeedScalesAndZeroFreezes) {
    anim->Play("open", -1, 0.2f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5);
    anim->speed = 0;
    StepSeconds(1);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5);
    anim->speed = 2;
    StepSeconds(0.1f);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-3);
    Time::SetTimeScale(0);
    StepSeconds(1);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-3);
}
