// The bot steering a drag surface through the real event system: an aim that moves 1.5 units per
// pixel of drag (clamped like a screen), targets sweeping past, judged like the game's blocks: a
// hit on the first frame from a target's moment with the aim on it, late (good) after its
// `lateFrom`, missed once past its `lateUntil`.
#include "engine/autoplay/AutoplayBot.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using namespace engine::autoplay;
using testing_support::StepFrames;

namespace {

// A drag surface like the game's steering panel: aim = aim at drag start + pixels × gain.
class AimPanel : public Component, public IBeginDragHandler, public IDragHandler {
public:
    float aim = 0, range = 440, gain = 1.5f;
    void OnBeginDrag(PointerEventData& d) override {
        startPointer_ = d.position.x;
        startAim_ = aim;
    }
    void OnDrag(PointerEventData& d) override {
        aim = std::clamp(startAim_ + (d.position.x - startPointer_) * gain, -range, range);
    }

private:
    float startPointer_ = 0, startAim_ = 0;
};

// Targets at fixed moments and places; judged each frame like the game's blocks.
class Course : public Component, public IAutoplaySource {
public:
    AimPanel* panel = nullptr;
    std::vector<AutoplayTarget> course;
    float tolerance = 60;
    double clock = 0;
    int hits = 0, goods = 0, misses = 0;
    size_t next = 0;

    bool Steering() const override { return true; }
    double Clock() const override { return clock; }
    float Aim() const override { return panel->aim; }
    float PointerGain() const override { return panel->gain; }
    float Tolerance() const override { return tolerance; }
    float AimMin() const override { return -panel->range; }
    float AimMax() const override { return panel->range; }
    Rect DragArea() const override { return {0, 400, 1080, 800}; }
    void Targets(std::vector<AutoplayTarget>& out) const override {
        out.clear();
        for (size_t i = next; i < course.size(); ++i) out.push_back(course[i]);
    }
    bool PendingTap(Vec2&) const override { return false; }
    float HoldSpeed() const override { return holdSpeed; }

    // Held steering: a change the bot makes reaches the aim `lagFrames` later, as the keys and
    // the pad do through the platform.
    float holdSpeed = 1800;
    int lagFrames = 2;
    std::vector<std::pair<int, float>> inFlight;  // the frame a change lands in, and the change
    float hold = 0;
    void Held(float h) { inFlight.emplace_back(Time::frameCount() + lagFrames, h); }

protected:
    void Update() override {
        while (!inFlight.empty() && inFlight.front().first <= Time::frameCount()) {
            hold = inFlight.front().second;
            inFlight.erase(inFlight.begin());
        }
        panel->aim =
            std::clamp(panel->aim + hold * holdSpeed * Time::deltaTime(), -panel->range, panel->range);
        clock += Time::deltaTime();
        while (next < course.size() && course[next].time <= clock) {
            const AutoplayTarget& t = course[next];
            if (std::fabs(t.x - panel->aim) <= tolerance) {
                ++hits;
                if (clock > t.lateFrom) ++goods;
            } else if (clock >= std::max(t.time, t.lateUntil)) {
                ++misses;
            } else {
                break;  // still inside its window
            }
            ++next;
        }
    }
};

class AutoplayBotTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* canvas = testing_support::MakeCanvas("Canvas", 0);
        auto* img = testing_support::MakeImage("surface", canvas, {1080, 1920});
        img->color = {0, 0, 0, 0};
        panel_ = img->gameObject()->AddComponent<AimPanel>();
        auto* host = GameObject::Create("course");
        course_ = host->AddComponent<Course>();
        course_->panel = panel_;
        // Targets a quarter second apart, anywhere on the road, some far across from the last.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(-440, 440);
        for (int i = 0; i < 80; ++i) {
            const double t = 0.5 + 0.25 * i;
            // Good from 70 ms to 170 ms after its moment.
            course_->course.push_back({t, t, x(rng), i + 1, t + 0.07, t + 0.17});
        }
        bot_ = GameObject::Create("bot")->AddComponent<AutoplayBot>();
        bot_->SetSource(course_);
        bot_->SetRecorder(&log_);
        StepFrames(1);
    }
    void PlayCourse() {
        testing_support::StepUntil([&] { return course_->next >= course_->course.size(); }, 40);
    }
    AimPanel* panel_ = nullptr;
    Course* course_ = nullptr;
    AutoplayBot* bot_ = nullptr;
    std::vector<AutoplayPointerEvent> log_;
};

TEST_F(AutoplayBotTest, PerfectAccuracyHitsEveryTarget) {
    const auto& log = log_;
    bot_->accuracy = 1;
    PlayCourse();
    EXPECT_EQ(course_->hits, 80);
    EXPECT_EQ(course_->goods, 0) << "every hit on its moment";
    EXPECT_EQ(course_->misses, 0);
    EXPECT_EQ(bot_->missesChosen(), 0);
    EXPECT_EQ(bot_->latesChosen(), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, 'd') << "the aim moves only through a finger on the surface";
    for (const auto& e : log) {
        EXPECT_GE(e.position.x, 0);
        EXPECT_LE(e.position.x, 1080) << "the finger never leaves the screen";
    }
}

// Below accuracy 1 the bot misses about 1 − accuracy of the targets and comes late to about that
// share of the rest, at 30, 60 and 144 frames a second: exactly the targets it chose.
TEST_F(AutoplayBotTest, LowerAccuracyMissesAndComesLateToAboutThatShareAndOnlyTheTargetsItChose) {
    for (float hz : {30.f, 60.f, 144.f}) {
        SCOPED_TRACE(hz);
        AutoplayBot* bot = GameObject::Create("careless")->AddComponent<AutoplayBot>();
        DestroyImmediate(bot_->gameObject());
        bot_ = bot;
        bot->SetSource(course_);
        bot->accuracy = 0.6f;
        bot->seed = 42;
        course_->clock = 0;
        course_->next = 0;
        course_->hits = course_->goods = course_->misses = 0;
        testing_support::StepUntil([&] { return course_->next >= course_->course.size(); }, 40, 1.f / hz);
        EXPECT_EQ(course_->misses, bot->missesChosen()) << "every miss was chosen, every other target hit";
        EXPECT_EQ(course_->goods, bot->latesChosen()) << "every late hit was chosen";
        EXPECT_GT(course_->misses, 80 * 0.2);
        EXPECT_LT(course_->misses, 80 * 0.6);
        EXPECT_GT(course_->goods, 80 * 0.6 * 0.2);
        EXPECT_LT(course_->goods, 80 * 0.6 * 0.6);
    }
}

// Steering as keys and a stick do, the aim moving at a fixed pace while a direction is held and
// the bot's changes reaching it two frames late: targets 0.6 s apart anywhere across the road
// (the widest jumps a song makes are slower) are all hit on their moment, at 60 and 144 frames
// a second, and a key is never left held once the course is over.
TEST_F(AutoplayBotTest, HoldingKeysOrAStickHitsEveryTargetDespiteTheLag) {
    for (bool stick : {false, true})
        for (float hz : {60.f, 144.f}) {
            SCOPED_TRACE(std::string(stick ? "stick " : "keys ") + std::to_string(hz));
            AutoplayBot* bot = GameObject::Create("holder")->AddComponent<AutoplayBot>();
            DestroyImmediate(bot_->gameObject());
            bot_ = bot;
            bot->SetSource(course_);
            bot->SetRecorder(&log_);
            log_.clear();
            bot->analogHold = stick;
            int changes = 0;
            bot->holdOutput = [&](float h) {
                ++changes;
                if (!stick) {
                    EXPECT_TRUE(h == 0 || h == 1 || h == -1) << h;
                }
                course_->Held(h);
            };
            std::mt19937 rng(7);
            std::uniform_real_distribution<float> x(-440, 440);
            course_->course.clear();
            for (int i = 0; i < 40; ++i) {
                const double t = 0.6 + 0.6 * i;
                course_->course.push_back({t, t, x(rng), i + 1, t + 0.07, t + 0.17});
            }
            course_->clock = 0;
            course_->next = 0;
            course_->hits = course_->goods = course_->misses = 0;
            course_->hold = 0;
            course_->inFlight.clear();
            testing_support::StepUntil([&] { return course_->next >= course_->course.size(); }, 40, 1.f / hz);
            EXPECT_EQ(course_->hits, 40);
            EXPECT_EQ(course_->goods, 0);
            EXPECT_EQ(course_->misses, 0);
            EXPECT_TRUE(log_.empty()) << "no finger on the surface";
            EXPECT_GT(changes, 40);
            StepFrames(4, 1.f / hz);
            EXPECT_EQ(course_->hold, 0) << "nothing left held after the last target";
        }
}

}  // namespace
