/*
 * Feeds the native-ad bridge JSON messages and checks the analytics events, the pausing of the
 * game and the stored click flag that result. Send posts one message and steps one frame, so its
 * effects can be checked on the next line. The number in "type" picks the reaction: 0 is a load, 2
 * a show, 4 a hide, 5 a click and 7 a revenue. Order matters between messages, because a revenue
 * message is remembered and a later hide reports its values.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/messages/Messages.h"
#include "engine/platform/JavaBridge.h"
#include "game/ads/AdsManager.h"
#include "game/ads/NativeAdManager.h"
#include "game/ads/SdkCallback.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/data/GunGameData.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"

using testing_support::FindProp;
using testing_support::StepFrames;

namespace {
// Messages travel the way the Android side sends them: to the object "SdkCallback", next frame.
void Send(const std::string& json) {
    engine::platform::SendMessage("SdkCallback", "OnMsgCallback", json);
    // Without this frame the message would still be waiting when the caller checks its effects.
    StepFrames(1);
}

class NativeAdBridgeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        capture = std::make_unique<testing_support::AnalyticsCapture>();
        // Events tracked before this component has started are buffered, so it is created here and
        // started by the frame below.
        engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
        NativeAdManager::Initialize();
        StepFrames(1);
    }
    void TearDown() override {
        capture.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<testing_support::AnalyticsCapture> capture;
};
}  // namespace

TEST_F(NativeAdBridgeTest, AClickBeforeAnyRevenueReportsNoRevenueNetworkOrUnit) {
    Send(R"({"type":5,"instType":"inters","placement":"p"})");
    auto* click = capture->Last("product", "ad_native_click");
    ASSERT_NE(click, nullptr);
    // No revenue message has come yet, so the remembered values are still at their defaults; the
    // ad type comes from the click message itself.
    EXPECT_EQ(*FindProp(*click, "adrevenue"), AnalyticValue(0.0));
    EXPECT_EQ(*FindProp(*click, "unitID"), AnalyticValue(""));
    EXPECT_EQ(*FindProp(*click, "adtype"), AnalyticValue("inters"));
    EXPECT_EQ(GunGameData::LastNativeIsClick(), 1);
}

TEST_F(NativeAdBridgeTest, TwoRevenuesForOneUnitCountTwiceThereAndOverall) {
    // Read beforehand so that the check is relative: starting from n, two revenue messages must
    // give n + 2.
    int before = GunGameData::GetNativeCnt("");
    const char* revenue =
        R"({"type":7,"revenue":0.004,"instType":"inters","adNetwork":"net","adUnitId":"u1","displayName":"INTER"})";
    Send(revenue);
    Send(revenue);
    auto* imp = capture->Last("product", "ad_impression");
    ASSERT_NE(imp, nullptr);
    // Both messages name unit u1, so the second event carries that unit's count of 2.
    EXPECT_EQ(*FindProp(*imp, "countUniq"), AnalyticValue(2));
    EXPECT_EQ(*FindProp(*imp, "countAll"), AnalyticValue(before + 2));
    EXPECT_EQ(*FindProp(*imp, "adNetwork"), AnalyticValue("net"));
    EXPECT_EQ(capture->Count("product", "ad_impression"), 2);

    // A later hide reports the remembered revenue message's values.
    Send(R"({"type":4,"instType":"inters"})");
    // The hide message holds just a type and an instType, so the revenue and the unit below can
    // come only from the earlier message.
    auto* hide = capture->Last("product", "ad_native_hide");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(*FindProp(*hide, "adrevenue"), AnalyticValue(0.004));
    EXPECT_EQ(*FindProp(*hide, "unitID"), AnalyticValue("u1"));
}

TEST_F(NativeAdBridgeTest, ShowPausesAndHideResumesAndAnnouncesNativeClose) {
    int closes = 0;
    auto sub = engine::Messages::Subscribe("NativeClose", [&](const engine::Message&) { ++closes; });
    NativeAdManager::ShowNative("rewardNative_Continue");
    // Set by the call itself, while time stops only when the show message arrives.
    EXPECT_TRUE(AdsManager::pauseOnOther);
    Send(R"({"type":2,"instType":"inters"})");
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    auto* show = capture->Last("product", "ad_native_show_success");
    ASSERT_NE(show, nullptr);
    // The show message has no placement, so the event takes the one given to ShowNative.
    EXPECT_EQ(*FindProp(*show, "type"), AnalyticValue("rewardNative_Continue"));
    Send(R"({"type":4,"instType":"inters"})");
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(AdsManager::pauseOnOther);
    // No click came between show and hide, so the flag ends at 0.
    EXPECT_EQ(GunGameData::LastNativeIsClick(), 0);
}

TEST_F(NativeAdBridgeTest, MessagesThatMeanNothingChangeNothing) {
    // Starts at 1 because a hide without a click leaves 0; a message wrongly taken for a hide
    // would therefore show.
    GunGameData::LastNativeIsClick(1);
    // Covers types with no reaction, a missing type, a type sent as text (the string "5" must not
    // pass for click 5), JSON that is not an object, and text that is not JSON.
    for (const char* text : {R"({"type":3,"revenue":1.0,"adUnitId":"u"})", R"({"type":6})", R"({"type":99})",
                             R"({"revenue":1.0})", R"({"type":"5"})", "{", "[5]", "null", "", "not json"}) {
        SCOPED_TRACE(text);
        // Counts calls of all services and kinds, so an unexpected report of whatever sort fails
        // the test.
        size_t calls = capture->calls.size();
        Send(text);
        EXPECT_EQ(capture->calls.size(), calls);
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
        EXPECT_EQ(GunGameData::LastNativeIsClick(), 1);
        EXPECT_EQ(GunGameData::GetNativeCnt(""), 0);
    }
}

TEST_F(NativeAdBridgeTest, LoadSuccessIsReportedOnlyWithRevenue) {
    Send(R"({"type":0,"instType":"inters","adUnitId":"u"})");
    EXPECT_EQ(capture->Count("product", "ad_native_load_success"), 0) << "missing revenue reads as -1";
    // The same message with a revenue added, so the revenue alone makes the difference.
    Send(R"({"type":0,"revenue":0.01,"instType":"inters","adUnitId":"u"})");
    auto* load = capture->Last("product", "ad_native_load_success");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(*FindProp(*load, "unitID"), AnalyticValue("u"));
}
