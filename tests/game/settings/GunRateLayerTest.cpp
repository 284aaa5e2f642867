// The rating prompt: stars light up to the choice, low ratings only close, high ones start the
// in-app review at most once a month and otherwise send the player to the store page.
#include "game/settings/GunRateLayer.h"

#include "engine/core/Clock.h"
#include "engine/platform/BuildSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/settings/SettingsFixture.h"

using namespace testing_support;
using settings_test::RecordingReview;

namespace {

constexpr const char* kRate = "Canvas_High/GunRateLayer/root";

class GunRateLayerTest : public settings_test::SettingsTest {
protected:
    void SetUp() override {
        // The base fixture clears the review log and installs the recording review service, so the
        // counts below start from nothing.
        SettingsTest::SetUp();
        closeSub_ =
            engine::Messages::Subscribe("RateLayerClose", [this](const engine::Message&) { ++closes_; });
    }
    // Opens the prompt, taps `stars` and confirms.
    void Rate(int stars) {
        ASSERT_NE(GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer), nullptr);
        StepFrames(1);
        // Until a star is tapped the confirm button cannot be found, since a lookup by path passes
        // over hidden objects.
        EXPECT_FALSE(engine::GameObject::Find(std::string(kRate) + "/ensureBtn"));
        // Stars are named from zero, so a rating of 3 taps star2.
        ASSERT_TRUE(Tap(std::string(kRate) + "/content/stars/star" + std::to_string(stars - 1)));
        ASSERT_TRUE(Tap(std::string(kRate) + "/ensureBtn"));
        StepFrames(1);
        EXPECT_EQ(engine::GameObject::Find(kRate), nullptr);
    }
    // Counts the stars whose lit mark can be found; a star that is out has its mark hidden and
    // adds nothing.
    static int Lit() {
        int n = 0;
        for (int i = 0; i < 5; ++i)
            n += engine::GameObject::Find(std::string(kRate) + "/content/stars/star" + std::to_string(i) +
                                          "/lit") != nullptr;
        return n;
    }
    // Opening the prompt already logs a request, so launches are counted apart from the requests.
    int Launches() const {
        return static_cast<int>(
            std::count(RecordingReview::log.begin(), RecordingReview::log.end(), "launch"));
    }
    engine::Subscription closeSub_;
    int closes_ = 0;
};

TEST_F(GunRateLayerTest, StarsLightUpToTheChoiceAndOpeningIsReported) {
    ASSERT_NE(GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer), nullptr);
    StepFrames(1);
    EXPECT_EQ(analytics_->Count("product", "enter_rate"), 1);
    EXPECT_EQ(RecordingReview::log, std::vector<std::string>{"request"});
    // The choices go down as well as up: 2 after 4 has to put out star2 and star3, not just light
    // new ones.
    for (int n : {4, 2, 5, 1}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(Tap(std::string(kRate) + "/content/stars/star" + std::to_string(n - 1)));
        EXPECT_EQ(Lit(), n);
    }
}

TEST_F(GunRateLayerTest, ThreeStarsOnlyCloseAndReport) {
    Rate(3);
    EXPECT_EQ(closes_, 1);
    // The event carries the rating itself, 3, not the zero-based number of the star tapped.
    EXPECT_EQ(*FindProp(*analytics_->Last("product", "click_rate"), "star"), AnalyticValue(3));
    EXPECT_EQ(Launches(), 0);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(GunGameData::ReviewTime(), 0);
}

TEST_F(GunRateLayerTest, FiveStarsTwiceInAMonthReviewThenStorePageThenReviewAgainAfterIt) {
    const engine::DateTime start = engine::Clock::Now();
    Rate(5);
    EXPECT_EQ(Launches(), 1);
    EXPECT_TRUE(opened_.empty());
    // The stored value is the moment from which a review may be asked again, not when it was last
    // asked. The exact match needs a clock that stands still while frames are stepped.
    EXPECT_EQ(GunGameData::ReviewTime(), start.AddMonths(1).Ticks());

    // Twenty days is shorter than any month, so the second rating falls inside the wait and goes
    // to the store page.
    engine::Clock::Advance(20 * 86400.0);
    Rate(5);
    EXPECT_EQ(Launches(), 1);
    EXPECT_EQ(opened_,
              std::vector<std::string>{"https://store.example/store/apps/details?id=com.example.shooter"});

    // 20 + 11 = 31 days, enough to reach the stored moment whatever the month's length, so the
    // review is launched again.
    engine::Clock::Advance(11 * 86400.0);
    Rate(4);
    EXPECT_EQ(Launches(), 2);
    EXPECT_EQ(closes_, 3);
}

// A desktop build names no store: five stars thank the player and open no phone store's address.
TEST_F(GunRateLayerTest, OnADesktopBuildFiveStarsThankThePlayerAndOpenNoStore) {
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"2.3.4","packageId":"com.example.shooter"})", "test"));
    // With the next review a month ahead, the rating has to take the store branch, the one that
    // differs on this build.
    GunGameData::ReviewTime(engine::Clock::Now().AddMonths(1).Ticks());  // the review was asked lately
    Rate(5);
    EXPECT_TRUE(opened_.empty());
    auto* tip = engine::GameObject::Find("Canvas_High/GunTipWindow/Text");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->GetComponent<engine::Text>()->text, GunLanguagesTable::Instance()->Name("rate_thanks"));
}

TEST_F(GunRateLayerTest, CloseButtonTellsTheResultScreen) {
    ASSERT_NE(GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer), nullptr);
    StepFrames(1);
    ASSERT_TRUE(Tap(std::string(kRate) + "/closeBtn"));
    EXPECT_EQ(closes_, 1);
    // Leaving by the close button sends the same close message as a confirmed rating, but reports
    // no rating.
    EXPECT_EQ(analytics_->Count("product", "click_rate"), 0);
}

}  // namespace
