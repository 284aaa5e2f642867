/*
 * Starts tweens on a fresh object's transform, steps simulated frames and checks values, callbacks
 * and lifetime. Steps run at 60 frames a second, so 30 frames are half of a one-second tween. Most
 * tests use linear easing, which makes the expected value plain proportion. A tween moves only as
 * frames are stepped, while Restart and Kill(true) change the target at once. The handles returned
 * by the DO calls are kept where a test needs to control or question a tween later.
 */
#include "engine/anim/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

class TweenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        obj = GameObject::Create("mover");
        t = obj->transform();
    }
    // Kept beside its transform because one test destroys the whole object while tweens are
    // running on it.
    GameObject* obj = nullptr;
    Transform* t = nullptr;
};

TEST_F(TweenTest, MovesFromWhereTheTargetIsWhenItStartsAndCompletesOnTime) {
    int completions = 0;
    DOLocalMove(t, {10, 0, 0}, 1.f)->SetEase(Ease::Linear)->OnComplete([&] { ++completions; });
    t->SetLocalPosition({2, 0, 0});  // moved before the tween's first frame: the tween starts here
    StepFrames(30);
    // Half-way from 2 to 10 is 6; a start value taken at creation would give 5.
    EXPECT_NEAR(t->localPosition().x, 6, 1e-4);
    // Frame 59 of 60, the last one before the end, must not complete the tween.
    StepFrames(29);
    EXPECT_EQ(completions, 0);
    StepFrames(1);
    EXPECT_EQ(t->localPosition(), (Vec3{10, 0, 0}));
    EXPECT_EQ(completions, 1);
    // Further frames must not fire the callback again, and a finished tween leaves the active list
    // by itself.
    StepFrames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, StandsStillAtTimeScaleZeroUnlessUnscaled) {
    auto scaled = DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear);
    auto* other = GameObject::Create("other")->transform();
    // SetUpdate(true) makes this tween ignore the time scale, so it covers half its way while the
    // other waits.
    DOLocalMoveX(other, 10, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    Time::SetTimeScale(0);
    StepFrames(30);
    EXPECT_EQ(t->localPosition().x, 0);
    EXPECT_NEAR(other->localPosition().x, 5, 1e-4);
    // The scaled tween goes on from where it stood: only these 30 frames count, giving 5 and not
    // the full 10.
    Time::SetTimeScale(1);
    StepFrames(30);
    EXPECT_NEAR(t->localPosition().x, 5, 1e-4);
    EXPECT_TRUE(scaled->IsPlaying());
}

TEST_F(TweenTest, EasesHaveTheirShapes) {
    struct Case {
        Ease ease;
        float at25, at50;
    };
    const float kPi = 3.14159265f;
    // Out quad is 1 - (1 - t)^2, so a quarter of the way gives 1 - 0.5625 = 0.4375. Out cubic uses
    // the third power: 1 - 0.421875.
    std::vector<Case> cases = {
        {Ease::Linear, 0.25f, 0.5f},
        {Ease::Unset, 0.4375f, 0.75f},  // the library default is out quad
        {Ease::OutQuad, 0.4375f, 0.75f},
        {Ease::InSine, 1 - std::cos(0.25f * kPi / 2), 1 - std::cos(0.5f * kPi / 2)},
        {Ease::OutSine, std::sin(0.25f * kPi / 2), std::sin(0.5f * kPi / 2)},
        {Ease::InOutSine, (1 - std::cos(0.25f * kPi)) / 2, 0.5f},
        {Ease::OutCubic, 1 - 0.421875f, 0.875f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.at25, 1e-5);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.at50, 1e-5);
        // Whatever the shape between, each ease listed has to begin at 0 and end at 1, or a tween
        // would miss its start or target.
        EXPECT_NEAR(Evaluate(c.ease, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(c.ease, 1), 1, 1e-6);
    }
}

TEST_F(TweenTest, SequenceAppendsJoinsAndWaits) {
    auto* other = GameObject::Create("other")->transform();
    std::vector<std::string> log;
    auto seq = DOTweenSequence();
    seq->Append(DOLocalMoveX(t, 1, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] { log.push_back("first"); }));
    // Join starts together with the tween appended before it, at 0 s, and being shorter does not
    // lengthen the sequence.
    seq->Join(DOLocalMoveY(other, 1, 0.25f)->SetEase(Ease::Linear));
    seq->AppendInterval(0.5f);
    // The callback sits at 1 s, after the move and the interval, and takes no time. The scale then
    // runs from 1 s to 1.5 s.
    seq->AppendCallback([&] { log.push_back("callback"); });
    seq->Append(DOScale(t, 2.f, 0.5f)->SetEase(Ease::Linear));
    seq->OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);

    StepFrames(15);  // 0.25 s: the joined tween has finished, the first is half-way
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4);
    EXPECT_NEAR(other->localPosition().y, 1, 1e-4);
    StepFrames(30);  // 0.75 s: inside the interval
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    // The scale tween already belongs to the sequence but must not touch its target before its
    // turn.
    EXPECT_EQ(t->localScale(), Vec3::One());
    StepFrames(30);  // 1.25 s
    EXPECT_EQ(log, (std::vector<std::string>{"first", "callback"}));
    EXPECT_NEAR(t->localScale().x, 1.5f, 1e-4);
    StepFrames(15);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "callback", "done"}));
    EXPECT_EQ(t->localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
    int completions = 0;
    DOLocalMoveX(t, 1, 0.5f)->SetEase(Ease::Linear)->SetLoops(3)->OnComplete([&] { ++completions; });
    StepFrames(45);  // 1.5 loops in: restarted from 0
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4);
    // Three loops of 0.5 s end here. OnComplete fires once for the whole run, not per loop, and
    // the value rests at the end.
    StepFrames(45);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(t->localPosition().x, 1);

    auto* y = GameObject::Create("yoyo")->transform();
    // The second yoyo loop runs backwards, so two loops finish at the start value, 0.
    DOLocalMoveX(y, 1, 0.5f)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo);
    StepFrames(45);  // on the way back
    EXPECT_NEAR(y->localPosition().x, 0.5f, 1e-4);
    StepFrames(15);
    EXPECT_NEAR(y->localPosition().x, 0, 1e-4);

    auto* f = GameObject::Create("forever")->transform();
    // -1 loops without end: 10 s over 0.25 s makes 40 loops, and the tween stays active until it
    // is killed.
    auto forever = DOLocalRotate(f, {0, 0, 90}, 0.25f)->SetLoops(-1);
    StepSeconds(10);
    EXPECT_TRUE(forever->IsPlaying());
    EXPECT_EQ(forever->CompletedLoops(), 40);
    forever->Kill();
    EXPECT_FALSE(forever->IsActive());
}

TEST_F(TweenTest, RestartReplaysAndKillStopsWithoutCompleting) {
    int completions = 0;
    // Without automatic killing the finished tween stays usable, which the Restart below needs.
    auto tw =
        DOLocalMoveX(t, 4, 1)->SetEase(Ease::Linear)->SetAutoKill(false)->OnComplete([&] { ++completions; });
    StepSeconds(1);
    EXPECT_EQ(completions, 1);
    // The start value is back at once, before another frame runs.
    tw->Restart();
    EXPECT_EQ(t->localPosition().x, 0);
    StepSeconds(0.5f);
    EXPECT_NEAR(t->localPosition().x, 2, 1e-4);
    // A plain Kill leaves the value where it was, at 2, and does not call OnComplete.
    tw->Kill();
    StepSeconds(1);
    EXPECT_NEAR(t->localPosition().x, 2, 1e-4);
    EXPECT_EQ(completions, 1);

    auto done = DOLocalMoveX(t, 9, 1);
    done->Kill(true);  // killing with completion jumps to the end
    EXPECT_EQ(t->localPosition().x, 9);
}

TEST_F(TweenTest, DiesQuietlyWithItsTarget) {
    int completions = 0;
    auto seq = DOTweenSequence();
    // Ties the sequence itself to the transform, so that it ends along with that object.
    seq->SetTarget(t);
    seq->Append(DOScale(t, 2.f, 1));
    seq->OnComplete([&] { ++completions; });
    DOLocalMoveX(t, 5, 1)->OnComplete([&] { ++completions; });
    StepFrames(10);
    Destroy(obj);
    // Two seconds outlast both one-second durations, so a surviving tween would have completed and
    // been counted.
    StepSeconds(2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, PathRunsThroughEveryWaypointAtEvenSpeed) {
    std::vector<Vec3> points = {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    std::vector<Vec3> seen;
    // The path starts from the object's own position, the origin, and OnUpdate records where each
    // update put it.
    DOPath(t, points, 3, PathType::CatmullRom)->SetEase(Ease::Linear)->OnUpdate([&] {
        seen.push_back(t->position());
    });
    StepSeconds(3);
    EXPECT_EQ(t->position(), (Vec3{2, 1, 0}));
    // Each waypoint is passed within a frame's travel of it.
    for (auto& p : points) {
        float best = 1e9f;
        // Finds the recorded position closest to this waypoint. The path is about 3 units long
        // over 180 frames, so one step is near 0.017 and the limit of 0.05 is about three steps.
        for (auto& s : seen) best = std::min(best, Vec3::Distance(s, p));
        EXPECT_LT(best, 0.05f);
    }
    // Even speed: frame-to-frame steps stay close to the average.
    float total = 0;
    for (size_t i = 1; i < seen.size(); ++i) total += Vec3::Distance(seen[i], seen[i - 1]);
    // There is one step fewer than there are recorded positions.
    float avg = total / static_cast<float>(seen.size() - 1);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NEAR(Vec3::Distance(seen[i], seen[i - 1]), avg, avg * 0.25f);
    // The curve runs between the two middle points; with evenly spaced points on a line its middle
    // is the plain midpoint, 1.5.
    EXPECT_EQ(CatmullRom({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.5f), (Vec3{1.5f, 0, 0}));
}

TEST_F(TweenTest, RestartingASequenceRewindsToItsFirstValues) {
    auto seq = DOTweenSequence();
    seq->Append(DOScale(t, 2.f, 0.5f));
    // This tween starts from the 2 that the first one leaves. A rewind must therefore undo both
    // and arrive at 1, not stop at 2.
    seq->Append(DOScale(t, 3.f, 0.5f));
    seq->SetAutoKill(false);
    StepSeconds(1);
    EXPECT_EQ(t->localScale(), (Vec3{3, 3, 3}));
    seq->Restart();
    EXPECT_EQ(t->localScale(), Vec3::One());
    // The replay has to run both parts again to get back to 3.
    StepSeconds(1);
    EXPECT_EQ(t->localScale(), (Vec3{3, 3, 3}));
}
