// The reporting fronts: early-event buffering, typed event-service parameters, page events,
// the READY rule and the attribution tokens.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/FacebookManager.h"
#include "game/analytics/FirebaseSDK.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"

using namespace testing_support;
using FirebaseManager::FirebaseSDK;

namespace {

// The capture is a plain member, so it is in place before the test body runs and is destroyed
// after TearDown.
class AnalyticFrontsTest : public EngineTest {
protected:
    // One frame is enough when the dependency check is answered at once. Tests that hold the
    // answer back set holdDependencyCheck first and create the component themselves.
    void StartEventService() {
        engine::GameObject::Create("Firebase")->AddComponent<FirebaseSDK>();
        StepFrames(1);
    }
    AnalyticsCapture capture_;
};

TEST_F(AnalyticFrontsTest, EarlyEventsReplayInOrderAfterTheFourUserProperties) {
    // Stored before the helper starts, because the start-up reads it for the abTest super
    // property.
    engine::SettingsStore::Current().SetString("ab_test_name", "1.0.0_A");
    AnalyticDataHelper::Track(EventName::ad_reward_request);
    AnalyticDataHelper::Track(EventName::ad_reward_show_success, {{"type", AdType::FreeRevive}});
    AnalyticDataHelper::Track("gain_coin", {{"way", "playSong"}, {"num", int64_t(120)}});
    // With no helper in the scene the three calls are kept back and nothing is sent.
    EXPECT_TRUE(capture_.Names("product", "track").empty());

    engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
    StepFrames(1);

    std::vector<std::string> order;
    // Keeps the tracks and user properties in the order they were sent and leaves out calls of
    // other kinds, such as the super properties.
    for (const auto& c : capture_.calls)
        if (c.kind == "track" || c.kind == "user_set") order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"user_lt", "user_ab", "user_ram", "user_bluetooth",
                                               "ad_reward_request", "ad_reward_show_success", "gain_coin"}));
    const auto* shown = capture_.Last("product", "ad_reward_show_success");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(FindProp(*shown, "type")->ToText(), "FreeRevive");
    // An event tracked without properties goes out with none at all, not with an empty set.
    EXPECT_FALSE(capture_.Last("product", "ad_reward_request")->hasProps);

    const auto* super = capture_.Last("product", "");
    ASSERT_NE(super, nullptr);
    EXPECT_EQ(*FindProp(*super, "abTest"), AnalyticValue("1.0.0_A"));
    // No first-game date was stored in this test, so the retention day is 0.
    EXPECT_EQ(*FindProp(*super, "lt"), AnalyticValue(0));
    EXPECT_EQ(capture_.Last("product", "51") != nullptr, true);

    // Once started, events go straight out and the buffer no longer grows.
    AnalyticDataHelper::Track(EventName::enter_ingame, {{"songname", 1008}});
    EXPECT_EQ(capture_.Names("product", "track").back(), "enter_ingame");
    // The three replayed events stay in the buffer, and the fourth, tracked after the start, was
    // not added to it.
    EXPECT_EQ(AnalyticDataHelper::reportDatas.size(), 3u);
    EXPECT_TRUE(log_.Contains("[ThinkingAnalytics] enter_ingame"));
}

TEST_F(AnalyticFrontsTest, RetentionDayCountsWholeDaysSinceTheFirstGameAndNeverFalls) {
    engine::SettingsStore::Current().SetString("UserFirstGamePlayedDate", "3/10/2026");
    // Lower than the day to be computed. The stored date lies five whole days before the harness
    // clock, so 5 is reported and replaces the 2.
    engine::SettingsStore::Current().SetInt("LastRetentionSendDay", 2);
    engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
    StepFrames(1);
    EXPECT_EQ(*FindProp(*capture_.Last("product", "user_lt"), "value"), AnalyticValue(5));
    EXPECT_EQ(engine::SettingsStore::Current().GetInt("LastRetentionSendDay"), 5);
}

TEST_F(AnalyticFrontsTest, EventServiceParametersKeepTheirTypes) {
    StartEventService();
    // Of these seven types only int64 and double keep a numeric kind; the others become text. The
    // value 2 to the power of 40 does not fit in 32 bits, so a narrowing on the way would change
    // it.
    AnalyticHelper::LogEvent("typed", AnalyticProps{{"i32", 7},
                                                    {"i64", int64_t(1) << 40},
                                                    {"dbl", 0.012},
                                                    {"flt", 1.5f},
                                                    {"flag", true},
                                                    {"ad", AdType::GetKey},
                                                    {"txt", "abc"}});
    const auto* call = capture_.Last("event", "typed");
    ASSERT_NE(call, nullptr);
    struct Row {
        const char* name;
        EventParam::Kind kind;
        std::string text;
    };
    for (const Row& r :
         {Row{"i32", EventParam::Kind::Text, "7"}, Row{"flt", EventParam::Kind::Text, "1.5"},
          Row{"flag", EventParam::Kind::Text, "True"}, Row{"ad", EventParam::Kind::Text, "GetKey"},
          Row{"txt", EventParam::Kind::Text, "abc"}}) {
        const EventParam* p = FindParam(*call, r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->kind, r.kind) << r.name;
        EXPECT_EQ(p->s, r.text) << r.name;
    }
    EXPECT_EQ(FindParam(*call, "dbl")->kind, EventParam::Kind::Double);
    EXPECT_DOUBLE_EQ(FindParam(*call, "dbl")->d, 0.012);
    EXPECT_EQ(FindParam(*call, "i64")->kind, EventParam::Kind::Long);
    EXPECT_EQ(FindParam(*call, "i64")->l, int64_t(1) << 40);
    ASSERT_EQ(call->params.size(), 7u);
    EXPECT_EQ(call->params.front().name, "i32");  // the caller's order
}

TEST_F(AnalyticFrontsTest, ClickReplayCarriesSongIdAndUserTypeButNoPage) {
    StartEventService();
    AnalyticHelper::TrackEvent(EventDataType::click_replay, AnalyticProps{{"song_id", 1010}}, true);
    const auto* call = capture_.Last("event", "click_replay");
    ASSERT_NE(call, nullptr);
    ASSERT_NE(FindParam(*call, "song_id"), nullptr);
    EXPECT_EQ(FindParam(*call, "song_id")->s, "1010");
    ASSERT_NE(FindParam(*call, "u"), nullptr);
    // The caller passed just song_id; the user type was added on the way.
    EXPECT_EQ(FindParam(*call, "u")->s, "0");
    // No location has been set yet, so the page parameter is left out instead of being sent empty.
    EXPECT_EQ(FindParam(*call, "p"), nullptr);
    EXPECT_TRUE(log_.Contains("上报类型: click_replay  song_id -1010  "));

    // The page is sent in lower case: Result_Page arrives as result_page. It is added even though
    // the next call passes no parameters of its own.
    AnalyticHelper::SetCurrentLocation("Result_Page");
    AnalyticHelper::TrackEvent(EventDataType::click_replay, std::nullopt, true);
    EXPECT_EQ(FindParam(*capture_.Last("event", "click_replay"), "p")->s, "result_page");
}

TEST_F(AnalyticFrontsTest, EventServiceDropsEventsUntilReadyAndOnFailureOrNull) {
    // Holds the answer back so that the service stays short of READY until CompleteDependencyCheck
    // is called.
    capture_.holdDependencyCheck = true;
    engine::GameObject::Create("Firebase")->AddComponent<FirebaseSDK>();
    StepFrames(1);
    // Unlike the early events of AnalyticDataHelper, these two are dropped and not replayed once
    // the service is ready.
    AnalyticHelper::LogEvent("early", AnalyticProps{{"a", 1}});
    AnalyticHelper::LogEvent("early_bare");
    capture_.CompleteDependencyCheck("Available");
    EXPECT_EQ(FirebaseSDK::Instance->firebaseStatus.load(), FirebaseSDK::FirebaseStatus::READY);
    // One null value drops the whole event, including its valid parameter a.
    AnalyticHelper::LogEvent("with_null", AnalyticProps{{"a", 1}, {"b", nullptr}});
    AnalyticHelper::LogEvent("late", AnalyticProps{{"a", 1}});
    // An exact match, so it also shows that early, early_bare and with_null were not sent.
    EXPECT_EQ(capture_.Names("event", "event"), std::vector<std::string>{"late"});
}

TEST_F(AnalyticFrontsTest, DependencyAnswerAfterTheComponentIsGoneIsIgnored) {
    capture_.holdDependencyCheck = true;
    auto* go = engine::GameObject::Create("Firebase");
    go->AddComponent<FirebaseSDK>();
    StepFrames(1);
    // Destroyed while the answer is still outstanding, so the callback outlives the component it
    // was meant for.
    engine::DestroyImmediate(go);
    capture_.CompleteDependencyCheck("Available");  // must not touch the destroyed component
    EXPECT_FALSE(FirebaseSDK::IsReady());
}

TEST_F(AnalyticFrontsTest, UnresolvedDependenciesAreFixedOnceThenFail) {
    // Must be set before the component starts, because the check is made during its start-up.
    capture_.eventServiceCheck = "MissingPlayServices";
    StartEventService();
    EXPECT_EQ(capture_.Count("event", ""), 1);  // the one fix attempt
    EXPECT_EQ(FirebaseSDK::Instance->firebaseStatus.load(), FirebaseSDK::FirebaseStatus::FAILED);
    EXPECT_TRUE(log_.Contains("Could not resolve all Firebase dependencies: MissingPlayServices"));
    // A failed service drops events just as one that is not ready yet does.
    AnalyticHelper::LogEvent("x");
    EXPECT_TRUE(capture_.Names("event", "event").empty());
}

TEST_F(AnalyticFrontsTest, AdjustEventSendsConfiguredTokensOnly) {
    AnalyticHelper::AdjustEvent("abc123");
    // An empty token stands for an event with no configured token and is skipped.
    AnalyticHelper::AdjustEvent("");
    EXPECT_EQ(capture_.Names("attribution", "event"), std::vector<std::string>{"abc123"});
}

TEST_F(AnalyticFrontsTest, SessionBookkeepingStoresDurationsOnPause) {
    auto* helper = engine::GameObject::Create("Helper")->AddComponent<AnalyticHelper>();
    ASSERT_EQ(AnalyticHelper::instance, helper);
    // The running total is written on each pause. The first stretch gives 90, the 3600 seconds
    // spent paused are not counted, and the 30 after resuming bring it to 120.
    engine::Clock::Advance(90);
    engine::Engine::Instance().SetApplicationPaused(true);
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("session_duration"), 90.f);
    engine::Clock::Advance(3600);
    engine::Engine::Instance().SetApplicationPaused(false);
    engine::Clock::Advance(30);
    engine::Engine::Instance().SetApplicationPaused(true);
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("session_duration"), 120.f);
}

TEST_F(AnalyticFrontsTest, SocialSdkActivatesTheAppAndFollowsCovering) {
    engine::GameObject::Create("Facebook")->AddComponent<FacebookManager>();
    EXPECT_EQ(capture_.Count("social", "activate_app"), 1);
    // Checked before the calls below, since an empty callback cannot be invoked.
    ASSERT_TRUE(capture_.socialHideCallback);
    // The argument tells whether the game is visible: false stops time and true lets it run again.
    capture_.socialHideCallback(false);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    capture_.socialHideCallback(true);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

}  // namespace
