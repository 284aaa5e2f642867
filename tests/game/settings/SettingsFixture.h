// Settings tests: build settings with a version and web hosts, a recorder for the system
// browser, and a scripted in-app review service. Main thread only.
#pragma once
#include "engine/messages/Messages.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/OpenUrl.h"
#include "game/base/GunReviewUtils.h"
#include "game/settings/GunSetLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/mainui/ScreensFixture.h"

namespace settings_test {

class RecordingReview : public IReviewService {
public:
    static inline std::vector<std::string> log;
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override {
        log.push_back("request");
        auto op = std::make_shared<ReviewOperation>();
        op->isDone = true;
        op->info = ReviewInfo{"t"};
        return op;
    }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::optional<ReviewInfo>&) override {
        log.push_back("launch");
        auto op = std::make_shared<ReviewOperation>();
        op->isDone = true;
        return op;
    }
};

class SettingsTest : public screens_test::ScreensTest {
protected:
    void SetUp() override {
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            R"({"appVersion":"2.3.4","packageId":"com.example.shooter","storeHost":"https://store.example",
                "publisherSite":"https://pub.example","makerSite":"https://maker.example"})",
            "test"));
        ScreensTest::SetUp();
        RecordingReview::log.clear();
        GunReviewUtils::SetServiceFactory([] { return std::make_unique<RecordingReview>(); });
        engine::platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::platform::SetUrlOpener(nullptr);
        GunReviewUtils::SetServiceFactory(nullptr);
        ScreensTest::TearDown();
        engine::BuildSettings::SetCurrent(nullptr);
    }
    // The settings screen, opened as its button opens it, after the frames that lay it out.
    GunSetLayer* Open() {
        auto* set = dynamic_cast<GunSetLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunSetLayer));
        EXPECT_NE(set, nullptr);
        testing_support::StepFrames(2);
        return set;
    }
    std::vector<std::string> opened_;
};

}  // namespace settings_test
