// The single rewarded-ad entry: which network answers, the 3 s debounce, and the native close.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/messages/Messages.h"
#include "game/ads/GlobalAdHooks.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/IAdRewarded.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

struct Answer {
    bool rewarded;
    AdType type;
};

// A plain receiver (a screen would be a component; see the component receiver below).
struct Receiver : IAdRewarded {
    std::vector<Answer> answers;
    void OnAdRewarded(bool rewarded, AdType type) override { answers.push_back({rewarded, type}); }
};

struct ReceiverComponent : engine::Component, IAdRewarded {
    int calls = 0;
    void OnAdRewarded(bool, AdType) override { ++calls; }
};

class ShowRewardAdTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GunGlobalFunc::adsTime = engine::DateTime::MinValue();
    }
    void TearDown() override {
        GunGlobalFunc::adHooks = {};
        EngineTest::TearDown();
    }
    // A native bridge that has the placements in `ready` and records what it was asked to show.
    void InstallNative(std::vector<std::string> ready) {
        GunGlobalFunc::adHooks.isNativeReady = [ready](const std::string& p) {
            return std::find(ready.begin(), ready.end(), p) != ready.end();
        };
        GunGlobalFunc::adHooks.showNative = [this](const std::string& p) { nativeShown.push_back(p); };
    }
    void InstallFacade() {
        GunGlobalFunc::adHooks.showRewardAds = [this](AdType type, IAdRewarded*) {
            facadeAsked.push_back(type);
            return true;
        };
    }
    std::vector<std::string> nativeShown;
    std::vector<AdType> facadeAsked;
};

TEST_F(ShowRewardAdTest, WithNoAdNetworkTheRewardIsGrantedAtOnce) {
    Receiver r;
    GunGlobalFunc::ShowRewardAd(AdType::Continue, &r);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0].rewarded);
    EXPECT_EQ(r.answers[0].type, AdType::Continue);
    EXPECT_TRUE(log_.Contains("AdManager ShowRewardAd "));

    // Ad code that is wired but has no facade yet, and a native bridge with nothing ready.
    GunGlobalFunc::adHooks.showRewardAds = [](AdType, IAdRewarded*) { return false; };
    InstallNative({});
    engine::Clock::Advance(4);
    GunGlobalFunc::ShowRewardAd(AdType::GetKey, &r);
    ASSERT_EQ(r.answers.size(), 2u);
    EXPECT_TRUE(r.answers[1].rewarded);
    EXPECT_EQ(r.answers[1].type, AdType::GetKey);
    EXPECT_TRUE(nativeShown.empty());
}

TEST_F(ShowRewardAdTest, WiredToTheAdCodeWithNoFacadeInTheSceneTheRewardIsGrantedAtOnce) {
    InstallGlobalAdHooks();
    Receiver r;
    GunGlobalFunc::ShowRewardAd(AdType::FreeRevive, &r);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0].rewarded);
    GunGlobalFunc::ShowBanner();  // nothing to show it on, and no harm
    GunGlobalFunc::HideBanner();
}

TEST_F(ShowRewardAdTest, RequestsWithinThreeSecondsOfTheLastAcceptedAreDropped) {
    struct Case {
        double after;
        bool accepted;
    };
    // Seconds after the previous accepted request; 3 s exactly still counts as too soon.
    const Case cases[] = {{2.0, false}, {3.0, false}, {3.01, true}, {0.5, false}, {10.0, true}};
    Receiver r;
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, &r);  // the first one ever is always taken
    ASSERT_EQ(r.answers.size(), 1u);
    double sinceAccepted = 0;
    size_t expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        engine::Clock::Advance(c.after - sinceAccepted);
        GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, &r);
        if (c.accepted) {
            ++expected;
            sinceAccepted = 0;
        } else {
            sinceAccepted = c.after;
        }
        EXPECT_EQ(r.answers.size(), expected);
    }
    // A dropped request does not move the window: 2 s, then 1.5 s more, is accepted.
    engine::Clock::Advance(3.5);
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, &r);
    engine::Clock::Advance(2.0);
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, &r);
    engine::Clock::Advance(1.5);
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, &r);
    EXPECT_EQ(r.answers.size(), expected + 2);
}

TEST_F(ShowRewardAdTest, NativePlacementComesFirstThenTheFacade) {
    InstallFacade();
    InstallNative({"rewardNative_FreeRevive"});
    Receiver r;
    GunGlobalFunc::ShowRewardAd(AdType::FreeRevive, &r);
    EXPECT_EQ(nativeShown, std::vector<std::string>{"rewardNative_FreeRevive"});
    EXPECT_TRUE(facadeAsked.empty());
    EXPECT_TRUE(r.answers.empty());  // the reward waits for the native ad to close

    // A placement the native bridge has no ad for goes to the facade, which answers later.
    engine::Clock::Advance(4);
    GunGlobalFunc::ShowRewardAd(AdType::Continue, &r);
    EXPECT_EQ(nativeShown.size(), 1u);
    EXPECT_EQ(facadeAsked, std::vector<AdType>{AdType::Continue});
    EXPECT_TRUE(r.answers.empty());
}

TEST_F(ShowRewardAdTest, ClosingTheNativeAdGrantsOnceAndStopsListening) {
    InstallNative({"rewardNative_DoubleDiamond"});
    Receiver r;
    GunGlobalFunc::ShowRewardAd(AdType::DoubleDiamond, &r);
    EXPECT_EQ(engine::Messages::SubscriberCount("NativeClose"), 1);
    engine::Messages::Post("NativeClose");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0].rewarded);
    EXPECT_EQ(r.answers[0].type, AdType::DoubleDiamond);
    EXPECT_EQ(engine::Messages::SubscriberCount("NativeClose"), 0);
    engine::Messages::Post("NativeClose");  // another native ad closing is not this reward
    EXPECT_EQ(r.answers.size(), 1u);
}

TEST_F(ShowRewardAdTest, NativeRewardForAScreenThatIsGoneReachesNobody) {
    InstallNative({"rewardNative_UnlockSong"});
    auto* go = engine::GameObject::Create("screen");
    auto* screen = go->AddComponent<ReceiverComponent>();
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, screen);
    engine::DestroyImmediate(go);
    engine::Messages::Post("NativeClose");  // would touch freed memory if it reached the screen
    EXPECT_EQ(engine::Messages::SubscriberCount("NativeClose"), 0);

    auto* go2 = engine::GameObject::Create("screen2");
    auto* alive = go2->AddComponent<ReceiverComponent>();
    engine::Clock::Advance(4);
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, alive);
    engine::Messages::Post("NativeClose");
    EXPECT_EQ(alive->calls, 1);
}

}  // namespace
