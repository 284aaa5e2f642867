/*
 * Drives the in-app review flow frame by frame against a scripted service, and checks the desktop
 * service on its own. Tests start a request or a rating, then finish the pending operation by hand
 * and step a frame so that GunReviewUtils notices. The scripted service shares its state through
 * statics, because GunReviewUtils gets its instance from a factory and tests hold no pointer to
 * it.
 */
#include "game/base/GunReviewUtils.h"

#include "engine/platform/BuildSettings.h"
#include "engine/platform/OpenUrl.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// Answers when told to, and records what it was asked.
class ScriptedReview : public IReviewService {
public:
    static inline std::vector<std::string> log;
    // The latest operation only: a launch replaces the request before it. It is null until
    // GunReviewUtils has called the service.
    static inline std::shared_ptr<ReviewOperation> pending;
    static inline std::string failWith;
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override {
        log.push_back("request");
        pending = std::make_shared<ReviewOperation>();
        return pending;
    }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::optional<ReviewInfo>& info) override {
        log.push_back(info ? "launch " + info->token : "launch without info");
        pending = std::make_shared<ReviewOperation>();
        return pending;
    }
};

}  // namespace

class GunReviewUtilsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Statics outlive a test, so calls logged by the previous one are dropped here.
        ScriptedReview::log.clear();
        GunReviewUtils::SetServiceFactory([] { return std::make_unique<ScriptedReview>(); });
    }
    void TearDown() override {
        // Both hooks are global and are reset before the base fixture shuts down, so later tests
        // do not get the scripted service or a dead recorder.
        GunReviewUtils::SetServiceFactory(nullptr);
        engine::platform::SetUrlOpener(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(GunReviewUtilsTest, KeepsTheInfoUntilTheFlowHasRun) {
    auto* review = GunReviewUtils::Instance();
    review->RequestReviewInfo();
    StepFrames(3);
    EXPECT_FALSE(review->playReviewInfo());
    // The result is filled in before isDone is set, because completion is what makes
    // GunReviewUtils read it.
    ScriptedReview::pending->info = ReviewInfo{"t1"};
    ScriptedReview::pending->isDone = true;
    StepFrames(1);
    ASSERT_TRUE(review->playReviewInfo());

    review->Rate();
    StepFrames(2);
    EXPECT_TRUE(review->playReviewInfo());  // still showing
    // This is now the launch operation; its completion clears the info, so one request serves one
    // rating.
    ScriptedReview::pending->isDone = true;
    StepFrames(1);
    EXPECT_FALSE(review->playReviewInfo());
    EXPECT_EQ(ScriptedReview::log, (std::vector<std::string>{"request", "launch t1"}));
}

TEST_F(GunReviewUtilsTest, AFailedRequestLaunchesWithoutInfo) {
    auto* review = GunReviewUtils::Instance();
    review->RequestReviewInfo();
    StepFrames(1);
    ScriptedReview::pending->error = "no store";
    // Info is given along with the error to show that the error wins and the token is not used.
    ScriptedReview::pending->info = ReviewInfo{"ignored"};
    ScriptedReview::pending->isDone = true;
    StepFrames(1);
    EXPECT_FALSE(review->playReviewInfo());
    review->Rate();
    StepFrames(1);
    EXPECT_EQ(ScriptedReview::log.back(), "launch without info");
}

TEST_F(GunReviewUtilsTest, DesktopReviewOpensTheStorePage) {
    std::vector<std::string> opened;
    engine::platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({ "appVersion": "1.0.0", "packageId": "com.example.shooter", "storeHost": "http://play.example.com",
             "publisherSite": "https://www.example.com", "makerSite": "https://maker.example.com",
             "contentServerUrl": "http://localhost:1" })",
        "test"));
    // Used directly, without GunReviewUtils or frames: the operation comes back already done, and
    // missing info does not stop the store page from opening.
    DesktopReviewService desktop;
    auto op = desktop.LaunchReviewFlow(std::nullopt);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(
        opened,
        (std::vector<std::string>{"http://play.example.com/store/apps/details?id=com.example.shooter"}));
}
