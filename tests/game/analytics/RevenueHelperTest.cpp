// Revenue reporting: the five accumulators, the daily percentile milestones and the remote
// threshold file fetched from a local server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "game/analytics/FirebaseSDK.h"
#include "game/analytics/RevenueHelper.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"
#include "tests/support/ServerThread.h"
#include "tests/support/TestCertificate.h"

using namespace testing_support;

namespace {

// Shared fixture: an en_US locale, settings without a config host, and a capture of the analytics
// calls made. Tests pick their settings first and then call StartHelper.
class RevenueHelperTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The country code is read from the locale, and the milestone thresholds are chosen by
        // country. Setting it for each test also undoes the fr_FR and C values that another test
        // leaves in the environment.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        UseSettings("");
    }
    // Both arguments are pasted into the JSON unescaped, so they must not contain quotes or
    // backslashes. An empty caFile adds no trust beyond the system's.
    void UseSettings(const std::string& configHost, const std::string& caFile = "") {
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            R"({"appVersion":"1.0.0","packageId":"p","revenue":{"configHost":")" + configHost +
                R"(","caFile":")" + caFile + R"(","adPlatform":"Mediation"}})",
            "test"));
    }
    // Creates the analytics component before the helper, then steps one frame so that both have
    // been through a frame before a test reports revenue. The returned pointer belongs to its game
    // object.
    RevenueHelper* StartHelper() {
        engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager::FirebaseSDK>();
        auto* h = engine::GameObject::Create("Revenue")->AddComponent<RevenueHelper>();
        StepFrames(1);
        return h;
    }
    static void Impression(double revenue) {
        RevenueHelper::ReportRevenue(RevenueImpression{"unit-1", "INTER", "NetA", "Gameover", revenue});
    }
    // Keeps the names that begin with the milestone prefix, in recorded order, so back() is the
    // latest milestone.
    std::vector<std::string> Milestones() const {
        std::vector<std::string> out;
        for (const auto& n : capture_.Names("event", "event"))
            if (n.rfind("AdLTV_OneDay_Top", 0) == 0) out.push_back(n);
        return out;
    }
    AnalyticsCapture capture_;
};

// Each impression adds 0.004 to the running sums. The 001 sum is 0.008 after two and fires at
// 0.012 after three; the 005 sum is 0.048 after twelve and fires at 0.052 after thirteen.
TEST_F(RevenueHelperTest, AccumulatorsFireAtTheirThresholdsAndRestart) {
    StartHelper();
    for (int i = 1; i <= 13; ++i) {
        Impression(0.004);
        if (i == 2) {
            EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_001"), 0);
        }
        if (i == 3) {
            const auto* fired = capture_.Last("event", "Total_Ads_Revenue_001");
            ASSERT_NE(fired, nullptr);
            // Compared with a tolerance because repeated addition of 0.004 in binary floating
            // point need not give exactly 0.012.
            EXPECT_NEAR(FindParam(*fired, "value")->d, 0.012, 1e-12);
            EXPECT_EQ(FindParam(*fired, "currency")->s, "USD");
            // Exactly zero: the excess over the threshold is not carried over, so the next firing
            // again takes three impressions.
            EXPECT_EQ(RevenueHelper::Total_Ads_Revenue(1), 0.0);
        }
        if (i == 12) {
            EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_005"), 0);
        }
    }
    EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_001"), 4);  // 3rd, 6th, 9th, 12th
    EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_005"), 1);
    EXPECT_NEAR(FindParam(*capture_.Last("event", "Total_Ads_Revenue_005"), "value")->d, 0.052, 1e-12);
    EXPECT_EQ(capture_.Count("event", "ad_impression_inter"), 13);
    const auto* record = capture_.Last("attribution", "");  // revenue records (no source configured)
    ASSERT_NE(record, nullptr);
    // One attribution record per impression, whether or not an accumulator fired.
    EXPECT_EQ(capture_.Count("attribution", ""), 13);
    EXPECT_EQ(record->revenue.network, "NetA");
    EXPECT_EQ(record->revenue.unit, "unit-1");
    EXPECT_EQ(record->revenue.placement, "Gameover");
    EXPECT_EQ(record->revenue.currency, "USD");
    const auto* impression = capture_.Last("event", "ad_impression");
    ASSERT_NE(impression, nullptr);
    EXPECT_EQ(FindParam(*impression, "ad_platform")->s, "Mediation");
    EXPECT_EQ(FindParam(*impression, "ad_format")->s, "INTER");
    // The value must travel as a number, not as text.
    EXPECT_EQ(FindParam(*impression, "value")->kind, EventParam::Kind::Double);
}

// StartHelper is deliberately not called: with no helper in the scene, the static report call must
// return without sending anything.
TEST_F(RevenueHelperTest, WithoutAHelperMediatedRevenueIsNotReported) {
    Impression(0.5);
    EXPECT_TRUE(capture_.calls.empty());
}

// The sums are kept as text in the settings store. A value that does not parse is logged and taken
// as 0, so the stored result is just the new 0.004 and the bad text is gone.
TEST_F(RevenueHelperTest, UnreadableAccumulatorTextCountsAsZeroAndIsLogged) {
    StartHelper();
    engine::SettingsStore::Current().SetString("Total_Ads_Revenue_003", "n/a");
    Impression(0.004);
    EXPECT_TRUE(log_.Contains("Total_Ads_Revenue_003 GetString error"));
    EXPECT_EQ(engine::SettingsStore::Current().GetString("Total_Ads_Revenue_003"), "0.004");
}

// The day's total runs 0.05, 0.08, 0.11, 0.61. It is compared with one threshold at a time, so the
// jump to 0.61 still yields a single milestone.
TEST_F(RevenueHelperTest, UsMilestonesStepOneAtATimeAndRestartNextDay) {
    StartHelper();
    Impression(0.05);
    EXPECT_TRUE(Milestones().empty());
    Impression(0.03);  // 0.08 > 0.073
    EXPECT_EQ(Milestones(), std::vector<std::string>{"AdLTV_OneDay_Top50Percent"});
    Impression(0.03);  // 0.11 > 0.1
    EXPECT_EQ(Milestones().back(), "AdLTV_OneDay_Top40Percent");
    Impression(0.5);  // passes every other threshold, but only one step per impression
    EXPECT_EQ(Milestones().back(), "AdLTV_OneDay_Top30Percent");
    EXPECT_EQ(RevenueHelper::UpRevenueIndex(), 1);

    // One full day in seconds, which moves the clock to the next date.
    engine::Clock::Advance(86400);
    Impression(0.05);
    // Still the three from yesterday: the old total of 0.61 was dropped, and 0.05 alone is below
    // 0.073.
    EXPECT_EQ(Milestones().size(), 3u);
    Impression(0.03);
    EXPECT_EQ(Milestones().back(), "AdLTV_OneDay_Top50Percent");
    EXPECT_EQ(engine::SettingsStore::Current().GetString("lastRevDate"), "3/16/2026");
}

// Five impressions of 0.5 would pass the US thresholds, but France has no entry in the built-in
// table. The accumulators do not depend on the country and fire on each impression.
TEST_F(RevenueHelperTest, CountryWithoutThresholdsGetsNoMilestone) {
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    StartHelper();
    for (int i = 0; i < 5; ++i) Impression(0.5);
    EXPECT_TRUE(Milestones().empty());
    EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_001"), 5);
    // The C locale names no country, so the lookup returns a text starting with "Error " instead
    // of a code. The change is seen although the helper already runs.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(RevenueHelper::GetISOCountryCode().rfind("Error ", 0), 0u);
}

// Three reports of 0.2 make 0.6, well above the first US milestone at 0.073, yet none is sent
// because native revenue stays out of the daily total.
TEST_F(RevenueHelperTest, NativeRevenueFeedsAccumulatorsButNotMilestones) {
    StartHelper();
    for (int i = 0; i < 3; ++i) RevenueHelper::ReportNativeRevenue(0.2, "native", "unit", "NATIVE", "p");
    EXPECT_TRUE(Milestones().empty());
    EXPECT_EQ(capture_.Count("event", "Total_Ads_Revenue_005"), 3);
    EXPECT_EQ(capture_.Names("event", "event")[5], "ad_impression_native");
}

// One remote file body and whether it should replace the built-in table; name becomes the test's
// suffix.
struct FileCase {
    const char* name;
    const char* body;
    bool accepted;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoteThresholdsTest : public RevenueHelperTest, public ::testing::WithParamInterface<FileCase> {
protected:
    void SetUp() override {
        RevenueHelperTest::SetUp();
        MakeLocalhostCertificate(data_ / "cert.pem", data_ / "key.pem");
    }
};

// Serves the body over TLS and lets the helper fetch it through the normal settings. The server's
// own certificate is passed as the CA file, so the connection is accepted and only the body
// decides the outcome.
TEST_P(RemoteThresholdsTest, FileReplacesBuiltInsOnlyWhenEveryNumberIsDecimal) {
    httplib::SSLServer server((data_ / "cert.pem").c_str(), (data_ / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // The handler holds this by reference and runs on the server thread, so it must outlive the
    // join below.
    std::string body = GetParam().body;
    server.Get("/android/public/Zuvuze.json.txt",
               [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/plain"); });
    // Binding before the thread starts makes the port known in time for the settings, and a free
    // port avoids clashes.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t = testing_support::ListenOnThread(server);
    UseSettings("https://127.0.0.1:" + std::to_string(port), (data_ / "cert.pem").string());
    auto* helper = StartHelper();
    // Waits for either outcome, so rejected bodies do not have to run into the time limit. EXPECT
    // rather than ASSERT matters: returning early would destroy a joinable thread and end the
    // process.
    EXPECT_TRUE(testing_support::StepUntilReal([&] {
        return engine::SettingsStore::Current().HasKey("Zuvuze_Json_Data") ||
               log_.Contains("Error getting response");
    }));
    server.stop();
    t.join();
    if (GetParam().accepted) {
        // The file replaces the whole table and is not merged into it, so a country it leaves out
        // loses its thresholds.
        EXPECT_EQ(helper->revenueDic().count("US"), 0u);
        EXPECT_EQ(helper->revenueDic().at("DE")[4], 0.02);
        EXPECT_EQ(engine::SettingsStore::Current().GetString("Zuvuze_Json_Data"), body);
    } else {
        EXPECT_EQ(helper->revenueDic(), RevenueHelper::BuiltInThresholds());
        EXPECT_FALSE(engine::SettingsStore::Current().HasKey("Zuvuze_Json_Data"));
    }
}

// The rejected bodies differ in kind: a whole number 1 among decimals, two numbers where five are
// needed, and text that is not JSON.
INSTANTIATE_TEST_SUITE_P(Files, RemoteThresholdsTest,
                         ::testing::Values(FileCase{"decimal", R"({"DE":[0.3,0.2,0.1,0.05,0.02]})", true},
                                           FileCase{"integer", R"({"DE":[0.3,0.2,0.1,0.05,1]})", false},
                                           FileCase{"short", R"({"DE":[0.3,0.2]})", false},
                                           FileCase{"garbage", "<html>", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The body is one that the parameterised test accepts, so the built-ins can only survive here
// because the certificate is refused.
TEST_F(RevenueHelperTest, UntrustedCertificateKeepsBuiltIns) {
    MakeLocalhostCertificate(data_ / "cert.pem", data_ / "key.pem");
    httplib::SSLServer server((data_ / "cert.pem").c_str(), (data_ / "key.pem").c_str());
    server.Get("/android/public/Zuvuze.json.txt", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"DE":[0.3,0.2,0.1,0.05,0.02]})", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t = testing_support::ListenOnThread(server);
    UseSettings("https://127.0.0.1:" + std::to_string(port));  // the system's trust only
    auto* helper = StartHelper();
    EXPECT_TRUE(testing_support::StepUntilReal([&] { return log_.Contains("revenue thresholds: "); }));
    server.stop();
    t.join();
    EXPECT_EQ(helper->revenueDic(), RevenueHelper::BuiltInThresholds());
}

// The address uses plain http, so certificates play no part and the failure is the connection
// itself.
TEST_F(RevenueHelperTest, UnreachableRemoteFileKeepsBuiltIns) {
    int port = 0;
    {
        // A port that was just closed: nobody listens there any more.
        httplib::Server probe;
        port = probe.bind_to_any_port("127.0.0.1");
        std::thread t = testing_support::ListenOnThread(probe);
        probe.stop();
        t.join();
    }
    UseSettings("http://127.0.0.1:" + std::to_string(port));
    auto* helper = StartHelper();
    EXPECT_TRUE(testing_support::StepUntilReal([&] { return log_.Contains("revenue thresholds: "); }));
    EXPECT_EQ(helper->revenueDic(), RevenueHelper::BuiltInThresholds());
    EXPECT_FALSE(engine::SettingsStore::Current().HasKey("Zuvuze_Json_Data"));
}

}  // namespace
