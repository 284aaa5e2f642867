// Contracts of the core that guard the object tree and the frame: a debug build stops on the spot
// with the contract's words; a release build takes the fallback written after the check, and the
// tree and the frame are as they were. (EXPECT_DEBUG_DEATH runs the breach in a child process in
// debug builds and in this one in release builds, so each case checks the fallback after it.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::StepFrames;

namespace {

struct ContractsTest : EngineTest {
    void SetUp() override {
        // The engine has threads of its own; a death test re-runs the test in a fresh process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EngineTest::SetUp();
    }
};

struct Stepper : Component {
    bool armed = false;
    void Update() override {
        if (armed) Engine::Instance().Step(1 / 60.f);
    }
};

const bool kDebug =
#ifdef NDEBUG
    false;
#else
    true;
#endif

}  // namespace

TEST_F(ContractsTest, TheTreeStaysWholeWhenItsContractsAreBroken) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    GameObject* grandchild = GameObject::Create("grandchild", child->transform());
    struct Case {
        const char* what;
        std::function<void()> breach;
        const char* says;
    };
    const Case cases[] = {
        {"a child index past the end", [&] { EXPECT_EQ(root->child(1), nullptr); },
         "child index outside the children"},
        {"a negative child index", [&] { EXPECT_EQ(root->child(-1), nullptr); },
         "child index outside the children"},
        {"a root index past the end",
         [&] {
             Scene& scene = Engine::Instance().ActiveScene();
             EXPECT_EQ(scene.root(scene.rootCount()), nullptr);
         },
         "root index outside the roots"},
        {"parenting under its own descendant",
         [&] { child->transform()->SetParent(grandchild->transform()); }, "own descendant"},
        {"destroying a Transform alone", [&] { DestroyImmediate(child->transform()); },
         "a Transform destroyed without its object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEBUG_DEATH(c.breach(), std::string("contract broken: .*") + c.says);
        // What a release build leaves behind: the same tree, every object with its transform.
        EXPECT_EQ(root->parent(), nullptr);
        ASSERT_EQ(root->childCount(), 1);
        EXPECT_EQ(root->child(0), child);
        EXPECT_EQ(child->parent(), root);
        EXPECT_EQ(grandchild->parent(), child);
        EXPECT_NE(child->transform(), nullptr);
    }
    if (!kDebug) {
        EXPECT_TRUE(log_.Contains("cannot become a child of its own descendant"));
    }
}

// A walk over a scene visits objects it holds no handle on: one freed under it would be stepped on.
TEST_F(ContractsTest, DestroyingAtOnceDuringASceneWalkWaitsForTheEndOfTheFrame) {
    GameObject* a = GameObject::Create("a");
    GameObject::Create("leaf", a->transform());
    Ref<GameObject> alive(a);
    auto walk = [&] {
        int seen = 0;
        Engine::Instance().ActiveScene().ForEachObject([&](GameObject& g) {
            if (g.name() == "a" || g.name() == "leaf") ++seen;
            if (&g == a) DestroyImmediate(a);
        });
        EXPECT_EQ(seen, 2) << "the walk goes on over the whole subtree";
    };
    EXPECT_DEBUG_DEATH(walk(), "contract broken: DestroyImmediate inside a scene walk");
    EXPECT_TRUE(alive) << "nothing is freed while the walk runs";
    StepFrames(1);
    EXPECT_EQ(alive.get() == nullptr, !kDebug) << "release builds destroy it at the end of the frame";
}

// A frame run from inside a frame would walk the frame's lists while the outer frame walks them.
TEST_F(ContractsTest, AFrameInsideAFrameIsRefused) {
    auto* stepper = GameObject::Create("stepper")->AddComponent<Stepper>();
    StepFrames(1);
    stepper->armed = true;
    const int before = Time::frameCount();
    EXPECT_DEBUG_DEATH(StepFrames(1), "contract broken: Engine::Step called from inside a frame");
    if (!kDebug) {
        EXPECT_EQ(Time::frameCount(), before + 1) << "the inner Step did nothing";
    }
}

TEST_F(ContractsTest, RoutinesWithoutAWayToEndAreRefused) {
    struct Waiter : Component {
        bool done = false;
        Routine WaitFor(std::function<bool()> condition) {
            co_await Until(std::move(condition));
            done = true;
        }
    };
    auto* w = GameObject::Create("waiter")->AddComponent<Waiter>();
    EXPECT_DEBUG_DEATH(w->StartRoutine(w->WaitFor(nullptr)), "contract broken: Until needs a condition");
    StepFrames(1);
    EXPECT_EQ(w->done, !kDebug) << "release builds resume it the next frame instead of never";

    Routine started = w->WaitFor([] { return true; });
    w->StartRoutine(std::move(started));
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(w->StartRoutine(std::move(started))),
                       "contract broken: StartRoutine of a routine already started");
}
