// The frame loop's order, the component lifecycle, routines, deferred destruction and caught
// exceptions: the rules every game component is written against.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::StepFrames;

namespace {

// Shared by all the Recorders and hooks in this file, so the order of entries is the order of
// calls across objects. It outlives a single test; FrameTest::SetUp empties it, and tests clear it
// midway to look at one phase alone.
std::vector<std::string> g_events;

class Recorder : public Component {
public:
    // The id comes in through the constructor because AddComponent runs Awake and OnEnable before
    // it returns; an id assigned afterwards would leave those two entries logged under "r".
    explicit Recorder(std::string id = "r") : id(std::move(id)) {}
    std::string id;

protected:
    void Awake() override { g_events.push_back(id + ".Awake"); }
    void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
    void Start() override { g_events.push_back(id + ".Start"); }
    void Update() override { g_events.push_back(id + ".Update"); }
    void LateUpdate() override { g_events.push_back(id + ".LateUpdate"); }
    void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
};

// Walks through the kinds of wait one after another and stamps most log entries with the frame
// count, so a test can tell on which frame each wait let go.
class Waiter : public Component {
public:
    std::vector<std::string> log;
    Routine Run() {
        log.push_back("begin");
        co_await Seconds(0.5f);
        log.push_back("seconds@" + std::to_string(Time::frameCount()));
        co_await Frames(3);
        log.push_back("frames@" + std::to_string(Time::frameCount()));
        co_await NextFrame();
        log.push_back("next@" + std::to_string(Time::frameCount()));
        // The predicate reads the member through `this`, so a test releases the routine by setting
        // `flag` from outside between frames.
        co_await Until([this] { return flag; });
        log.push_back("until@" + std::to_string(Time::frameCount()));
        co_await EndOfFrame();
        // Asks the engine at the moment of resuming, since the frame count alone could not tell
        // the end-of-frame phase from the earlier part of the same frame.
        log.push_back(std::string("eof:") + (Engine::Instance().inEndOfFrame() ? "yes" : "no"));
        co_await Child();
        log.push_back("after-child@" + std::to_string(Time::frameCount()));
    }
    Routine Child() {
        co_await Frames(2);
        log.push_back("child@" + std::to_string(Time::frameCount()));
    }
    // Waits on unscaled time, the counterpart to Seconds in Run, which stands still while the time
    // scale is 0.
    Routine RealTime() {
        co_await RealSeconds(0.25f);
        realDone = true;
    }
    bool flag = false;
    bool realDone = false;
};

class Thrower : public Component {
public:
    int updates = 0;

protected:
    void Update() override {
        // Counted before the throw, so `updates` is the number of times the engine called in, even
        // though no call finishes.
        ++updates;
        throw std::runtime_error("boom");
    }
};

struct FrameTest : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        g_events.clear();
    }
};

}  // namespace

TEST_F(FrameTest, StagesRunInTheFixedOrderEveryFrame) {
    auto& e = Engine::Instance();
    std::vector<int> hooks;
    // Registered out of stage order on purpose: were hooks run in order of registration, Render
    // would come first and the comparison below would fail.
    for (auto stage : {FrameStage::Render, FrameStage::AudioClock, FrameStage::Animation, FrameStage::Network,
                       FrameStage::Input}) {
        // Indexed by the enum's value, so this list has to keep the order of FrameStage's values,
        // starting from 0.
        static const char* names[] = {"Input", "Network", "Animation", "AudioClock", "Render"};
        std::string n = names[static_cast<int>(stage)];
        // The name is captured by value because the hook runs long after this iteration's string
        // is gone.
        hooks.push_back(e.AddHook(stage, n, [n] { g_events.push_back(n); }));
    }
    GameObject::Create("a")->AddComponent<Recorder>();
    // Drops the Awake and OnEnable entries that AddComponent has just logged, leaving only what
    // the frames produce.
    g_events.clear();
    StepFrames(2);
    const std::vector<std::string> frame = {"Input", "Network", "r.Update", "Animation", "r.LateUpdate",
                                            "AudioClock", "Render"};
    // The first frame differs from later ones only by r.Start, which falls after Network and
    // before the first Update. That makes 8 entries for the first frame and 7 for the second.
    std::vector<std::string> expected = {"Input", "Network", "r.Start"};
    expected.insert(expected.end(), frame.begin() + 2, frame.end());
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(g_events, expected);
    // The hooks are registered with the engine singleton, not with the object created here, so
    // they are taken out by id.
    for (int id : hooks) e.RemoveHook(id);
}

TEST_F(FrameTest, LifecycleFollowsActivationAndDestruction) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->transform());
    child->AddComponent<Recorder>("c");
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));

    g_events.clear();
    parent->SetActive(false);  // deactivating a parent disables the subtree
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    StepFrames(1);  // a disabled component neither starts nor updates
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.OnDisable"}));

    g_events.clear();
    // The component was disabled before its first frame, so its Start is still owed and comes
    // after this second OnEnable.
    parent->SetActive(true);
    StepFrames(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));

    g_events.clear();
    Destroy(parent);
    EXPECT_TRUE(g_events.empty()) << "Destroy waits for the end of the frame";
    StepFrames(1);
    // The pending destroy does not cut the frame short: the component gets a last Update and
    // LateUpdate, then is disabled before it is destroyed.
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Update", "c.LateUpdate", "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(FrameTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            // Without this flag each frame would add another Recorder, and the second frame would
            // no longer show one instance alone.
            spawned = true;
            gameObject()->AddComponent<Recorder>("late");
        }
    };
    GameObject::Create("s")->AddComponent<Spawner>();
    StepFrames(1);
    // Awake and OnEnable run inside the AddComponent call, in the middle of the spawner's Update;
    // Start, Update and LateUpdate all wait for the next frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    StepFrames(1);
    EXPECT_EQ(g_events.back(), "late.LateUpdate");
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "late.Start"), 1);
}

TEST_F(FrameTest, RefReadsNullOnceTheDestroyTakesEffect) {
    GameObject* go = GameObject::Create("target");
    Recorder* r = go->AddComponent<Recorder>();
    Ref<GameObject> goRef(go);
    Ref<Recorder> compRef(r);
    // A reference converted to the base type has to track the same object, so it must turn null
    // together with the two typed ones.
    Ref<Component> base = compRef;
    Destroy(go);
    EXPECT_TRUE(goRef) << "still alive until the end of the frame";
    EXPECT_TRUE(go->IsDestroyRequested());
    StepFrames(1);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(base);
    EXPECT_EQ(base.As<Recorder>().get(), nullptr);
}

TEST_F(FrameTest, RoutineWaitsResumeWhenTheirConditionHolds) {
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Run());
    ASSERT_EQ(w->log, (std::vector<std::string>{"begin"})) << "a routine runs to its first wait at once";
    // 0.5 s at 1/60 s steps: resumes on the 30th frame.
    StepFrames(29);
    EXPECT_EQ(w->log.size(), 1u);
    StepFrames(1);
    EXPECT_EQ(w->log.back(), "seconds@30");
    StepFrames(3);
    EXPECT_EQ(w->log.back(), "frames@33");
    StepFrames(1);
    EXPECT_EQ(w->log.back(), "next@34");
    // Frames 35 to 39 pass with the flag down, which is why the release below is stamped 40.
    StepFrames(5);
    EXPECT_EQ(w->log.back(), "next@34") << "Until holds while its predicate is false";
    w->flag = true;
    StepFrames(1);
    // Fatal on failure, because entries 4 and 5 are read by index next. Both are written during
    // frame 40.
    ASSERT_GE(w->log.size(), 6u);
    EXPECT_EQ(w->log[4], "until@40");
    EXPECT_EQ(w->log[5], "eof:yes") << "EndOfFrame resumes in the same frame, after LateUpdate";
    // Child starts its two-frame wait at the end of frame 40, so it finishes on frame 42.
    StepFrames(2);
    ASSERT_EQ(w->log.size(), 8u);
    EXPECT_EQ(w->log[6], "child@42");
    EXPECT_EQ(w->log[7], "after-child@42") << "the parent resumes as soon as its child ends";
    EXPECT_EQ(Engine::Instance().routineCount(), 0);
}

TEST_F(FrameTest, ScaledWaitsHoldAtTimeScaleZeroAndRealOnesDoNot) {
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Run());
    w->StartRoutine(w->RealTime());
    Time::SetTimeScale(0);
    // 120 steps are 2 s of real time, far beyond the 0.25 s wait, while scaled time gains nothing
    // and Run stays at "begin".
    StepFrames(120);
    EXPECT_EQ(w->log.size(), 1u);
    EXPECT_TRUE(w->realDone);
    Time::SetTimeScale(1);
    StepFrames(30);
    EXPECT_EQ(w->log.size(), 2u);
}

TEST_F(FrameTest, RoutinesStopWithTheirOwner) {
    struct Ticker : Component {
        // Points at a counter in the test body, which can still be read after the component itself
        // has been destroyed.
        int* ticks = nullptr;
        Routine Forever() {
            for (;;) {
                ++*ticks;
                co_await NextFrame();
            }
        }
    };
    struct Case {
        const char* name;
        void (*end)(GameObject*, Ticker*);
    };
    const Case cases[] = {
        {"destroy object", [](GameObject* g, Ticker*) { Destroy(g); }},
        {"destroy component", [](GameObject*, Ticker* t) { Destroy(t); }},
        {"deactivate object", [](GameObject* g, Ticker*) { g->SetActive(false); }},
        {"stop all", [](GameObject*, Ticker* t) { t->StopAllRoutines(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ticks = 0;
        GameObject* g = GameObject::Create("w");
        auto* t = g->AddComponent<Ticker>();
        t->ticks = &ticks;
        t->StartRoutine(t->Forever());
        StepFrames(3);
        c.end(g, t);
        StepFrames(1);  // a destroy takes effect at the end of this frame
        const int settled = ticks;
        StepFrames(3);
        EXPECT_EQ(ticks, settled);
        // One tick at the start plus three frames makes 4; a fifth is allowed for the frame in
        // which a requested destroy is still pending.
        EXPECT_LE(settled, 5);
        EXPECT_EQ(Engine::Instance().routineCount(), 0);
        // In the first case the object is already gone and `g` must not be touched; the other
        // three leave it alive, so it is removed before the next case.
        if (std::string(c.name) != "destroy object") DestroyImmediate(g);
    }
}

TEST_F(FrameTest, ExceptionInUpdateIsLoggedWithTheObjectAndTheFrameGoesOn) {
    auto* t = GameObject::Create("bad")->AddComponent<Thrower>();
    auto* r = GameObject::Create("good")->AddComponent<Recorder>();
    (void)r;
    StepFrames(3);
    EXPECT_EQ(t->updates, 3) << "a throwing component keeps being updated, as in the original engine";
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.Update"), 3);
    // One entry per frame, each naming the object: repeated exceptions are not merged into one.
    EXPECT_EQ(log_.Count("Exception in bad"), 3);
    EXPECT_TRUE(log_.Contains("during Update: boom"));
}

TEST_F(FrameTest, ExceptionInARoutineEndsOnlyThatRoutine) {
    struct Bad : Component {
        int after = 0;
        Routine Run() {
            co_await NextFrame();
            throw std::runtime_error("routine broke");
        }
        Routine Fine() {
            for (;;) {
                ++after;
                co_await NextFrame();
            }
        }
    };
    // Both routines belong to the same component, so this shows that an exception is contained per
    // routine, not per owner.
    auto* b = GameObject::Create("b")->AddComponent<Bad>();
    b->StartRoutine(b->Run());
    b->StartRoutine(b->Fine());
    StepFrames(4);
    EXPECT_TRUE(log_.Contains("routine broke"));
    EXPECT_EQ(Engine::Instance().routineCount(), 1);
    // Fine counts once when started and then once a frame, so it has passed 4 only if it kept
    // running after Run threw on the first frame.
    EXPECT_GE(b->after, 4);
}

TEST_F(FrameTest, TimeAdvancesScaledAndUnscaled) {
    Time::SetTimeScale(0.5f);
    // Differences from these starting values are compared, so the test does not depend on where
    // the clocks stand. At half scale, 60 steps of 1/60 s give 1 s unscaled and 0.5 s scaled,
    // while the frame count ignores the scale.
    const float t0 = Time::time(), u0 = Time::unscaledTime();
    const int f0 = Time::frameCount();
    StepFrames(60);
    EXPECT_NEAR(Time::time() - t0, 0.5f, 1e-4);
    EXPECT_NEAR(Time::unscaledTime() - u0, 1.0f, 1e-4);
    EXPECT_NEAR(Time::deltaTime(), 1.f / 120, 1e-6);
    EXPECT_EQ(Time::frameCount() - f0, 60);
}
