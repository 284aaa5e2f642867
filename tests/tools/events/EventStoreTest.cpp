// The event store as the game meets it, against a real local ClickHouse: the uploader's rows land
// once each even when a batch is sent again, rows that do not fit the table are parked until the
// schema is mended, and the report counts each event once by the game's own rules.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "engine/platform/HttpPost.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/EventUploadForm.h"
#include "tests/support/EventStore.h"

using namespace testing_support;
using json = nlohmann::json;

namespace {

class EventStoreUploadTest : public EventStoreTest {
protected:
    std::unique_ptr<EventPipeline> Pipeline(const std::string& file, size_t batch = 50) {
        EventPipeline::Options o;
        o.file = data_ / file;
        o.form = EventPipeline::Options::Form::ClickHouse;
        o.clickhouseUrl = server_->url();
        o.batchSize = batch;
        o.minBackoffSeconds = 0.05;
        o.maxBackoffSeconds = 0.2;
        return std::make_unique<EventPipeline>(o, MakeDesktopHttpPoster());
    }
    static bool Drained(EventPipeline& p) { return p.Pending() == 0 && !p.Uploading(); }
};

json Track(const std::string& name, json properties, int64_t unixMillis) {
    return {{"service", "product"}, {"kind", "track"},          {"name", name},
            {"unixMillis", unixMillis}, {"properties", properties}, {"super", {{"lt", 0}}}};
}

json Impression(const std::string& format, double value, int64_t unixMillis) {
    return {{"service", "event"},
            {"kind", "event"},
            {"name", "ad_impression"},
            {"unixMillis", unixMillis},
            {"params", {{"ad_format", format}, {"value", value}, {"currency", "USD"}}}};
}

TEST_F(EventStoreUploadTest, EventsLandOnceEvenWhenABatchIsSentAgain) {
    events::ApplySchema(*store_);  // applying it again changes nothing
    const int64_t now = engine::Clock::UnixMillis();
    auto p = Pipeline("a.sqlite");
    for (int i = 0; i < 120; ++i) p->Append(Track("enter_ingame", {{"songname", i % 3}}, now + i).dump());
    ASSERT_TRUE(StepUntilReal([&] { return Drained(*p); }));

    // The copy a kill between the answer and the removal would send on the next launch.
    engine::platform::HttpOutbox::Record first{1, Track("enter_ingame", {{"songname", 0}}, now).dump()};
    auto form = MakeClickHouseForm(server_->url());
    HttpCallRequest again = form->Request(p->deviceId(), {first});
    engine::platform::HttpRequest req{again.method, again.url, again.body, again.headers, 10, ""};
    auto t = engine::platform::HttpTransfer::Start(req);
    t->Wait();
    ASSERT_TRUE(t->response().Ok()) << t->response().body;

    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), 120);
    EXPECT_EQ(Count("SELECT uniqExact(seq) AS n FROM shooter.events"), 120);
    auto rows = store_->Rows("SELECT * FROM shooter.events FINAL WHERE seq = 5");
    ASSERT_EQ(rows.size(), 1u);
    json row = json::parse(rows[0]);
    EXPECT_EQ(row["device_id"], p->deviceId());
    EXPECT_EQ(row["service"], "product");
    EXPECT_EQ(row["name"], "enter_ingame");
    EXPECT_EQ(row["unix_millis"], now + 4);
    EXPECT_EQ(json::parse(row["params"].get<std::string>())["songname"], 1);
    EXPECT_EQ(Count("SELECT toUInt64(time) = intDiv(unix_millis, 1000) AS n FROM shooter.events FINAL WHERE seq = 5"),
              1);
}

// A table the rows do not fit (none at all, or one from before a column was added) refuses every
// batch: each is parked at once instead of blocking the queue, and comes back once the schema
// is mended and the parked events are queued again.
TEST_F(EventStoreUploadTest, RowsThatDoNotFitTheTableAreParkedUntilTheSchemaIsMended) {
    const char* brokenTables[] = {
        "DROP TABLE shooter.events",
        "ALTER TABLE shooter.events DROP COLUMN super",
    };
    const int64_t now = engine::Clock::UnixMillis();
    for (const char* breakIt : brokenTables) {
        SCOPED_TRACE(breakIt);
        store_->Run("DROP TABLE IF EXISTS shooter.events");
        events::ApplySchema(*store_);
        store_->Run(breakIt);
        log_.Clear();
        const std::string file = std::string("parked") + std::to_string(breakIt[0] == 'A') + ".sqlite";
        auto p = Pipeline(file, 40);
        for (int i = 0; i < 100; ++i) p->Append(Track("gain_coin", {{"num", i}}, now).dump());
        ASSERT_TRUE(StepUntilReal([&] { return Drained(*p); }));
        EXPECT_EQ(p->Parked(), 100u);
        EXPECT_EQ(log_.Count("analytics upload refused (HTTP "), 3);
        EXPECT_TRUE(log_.Contains("parked 40 event(s), seq 41-80, and went on with the queue"));
        EXPECT_EQ(log_.Count("analytics upload failed"), 0);

        store_->Run("DROP TABLE IF EXISTS shooter.events");
        events::ApplySchema(*store_);
        p.reset();
        auto outbox = engine::platform::HttpOutbox::Open(data_ / file, 100000);
        EXPECT_EQ(outbox->Unpark(), 100u);
        outbox.reset();
        p = Pipeline(file, 40);
        ASSERT_TRUE(StepUntilReal([&] { return Drained(*p); }));
        EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), 100);
        EXPECT_EQ(Count("SELECT max(seq) AS n FROM shooter.events FINAL"), 100);
    }
}

// Three installs, one of them with a resent batch and an event older than the period; the
// figures follow the game's rules: a play (the tutorial too) is finished when its result shows
// 100 %, the funnel counts songs besides the tutorial, each impression counts once with its format and value.
TEST_F(EventStoreUploadTest, ReportCountsEachEventOnceByTheGamesRules) {
    const int64_t now = engine::Clock::UnixMillis();
    const int64_t monthAgo = now - int64_t{30} * 86400 * 1000;
    auto a = Pipeline("a.sqlite", 5);
    for (const json& e : {Track("ta_app_start", json::object(), now), Track("nu_enter_ingame", json::object(), now),
                          Track("click_ingame_taptoplay", {{"songname", 1008}}, now),
                          Track("nu_enter_overpage", json::object(), now),
                          Track("enter_overpage", {{"songname", 1008}, {"percent", 100}, {"star", 3}}, now),
                          Track("click_ingame_taptoplay", {{"songname", 2}}, now),
                          Track("enter_revive", {{"songname", 2}, {"percent", 41.0}}, now),
                          Track("click_revive", {{"songname", 2}}, now),
                          Track("enter_overpage", {{"songname", 2}, {"percent", 100}, {"star", 2}}, now),
                          Track("click_ingame_taptoplay", {{"songname", 1}}, now),
                          Track("enter_revive", {{"songname", 1}, {"percent", 12.0}}, now),
                          Track("enter_overpage", {{"songname", 1}, {"percent", 37}, {"star", 0}}, now),
                          Impression("REWARDED", 0.004, now), Impression("REWARDED", 0.004, now),
                          Impression("BANNER", 0.0002, now), Impression("INTER", 0.002, monthAgo),
                          json{{"service", "event"},
                               {"kind", "event"},
                               {"name", "Total_Ads_Revenue_001"},
                               {"unixMillis", now},
                               {"params", {{"value", 0.012}}}},
                          json{{"service", "event"},
                               {"kind", "event"},
                               {"name", "AdLTV_OneDay_Top50Percent"},
                               {"unixMillis", now},
                               {"params", {{"value", 0.08}}}}})
        a->Append(e.dump());
    auto b = Pipeline("b.sqlite");
    // Install b died in the tutorial: its first result screen is not a finished tutorial.
    for (const json& e : {Track("ta_app_start", json::object(), now), Track("nu_enter_ingame", json::object(), now),
                          Track("nu_enter_overpage", json::object(), now),
                          Track("enter_overpage", {{"songname", 1008}, {"percent", 40}, {"star", 0}}, now)})
        b->Append(e.dump());
    auto c = Pipeline("c.sqlite");
    for (int song : {1008, 1, 2, 3, 3}) c->Append(Track("click_ingame_taptoplay", {{"songname", song}}, now).dump());
    ASSERT_TRUE(StepUntilReal([&] { return Drained(*a) && Drained(*b) && Drained(*c); }));
    // The first batch of install a again, as after a kill between the answer and the removal.
    store_->Run("INSERT INTO shooter.events SELECT * FROM shooter.events WHERE seq <= 5 AND device_id = '" +
                a->deviceId() + "'");

    const auto out = data_ / "report";
    ASSERT_EQ(RunProgram({(BuildDir() / "bin/shooter-events").string(), "report", "--clickhouse", server_->url(),
                          "--days", "7", "--out", out.string()}),
              0);
    json f = json::parse(ReadFile(out / "figures.json"));
    EXPECT_EQ(f["events"], 18 - 1 + 4 + 5);
    std::map<int64_t, std::vector<int64_t>> songs;
    for (const auto& s : f["songs"]) songs[s["song"]] = {s["started"], s["finished"], s["deaths"], s["relives"]};
    EXPECT_EQ(songs[1008], (std::vector<int64_t>{2, 1, 0, 0}));
    EXPECT_EQ(songs[2], (std::vector<int64_t>{2, 1, 1, 1}));
    EXPECT_EQ(songs[1], (std::vector<int64_t>{2, 0, 1, 0}));
    EXPECT_EQ(songs[3], (std::vector<int64_t>{2, 0, 0, 0}));
    EXPECT_EQ(f["funnel"], json::parse(R"({"launched":3,"tutorialStarted":2,"tutorialFinished":1,"songs":[2,2,1]})"));
    ASSERT_EQ(f["ads"].size(), 2u);
    EXPECT_EQ(f["ads"][0]["format"], "BANNER");
    EXPECT_EQ(f["ads"][0]["impressions"], 1);
    EXPECT_EQ(f["ads"][1]["format"], "REWARDED");
    EXPECT_EQ(f["ads"][1]["impressions"], 2);
    EXPECT_NEAR(f["ads"][1]["revenue"].get<double>(), 0.008, 1e-12);
    EXPECT_EQ(f["milestones"], json::parse(R"([{"name":"AdLTV_OneDay_Top50Percent","reached":1,"installs":1},
                                               {"name":"Total_Ads_Revenue_001","reached":1,"installs":1}])"));
    for (const char* chart :
         {"plays.png", "deaths.png", "funnel.png", "ad_impressions.png", "ad_revenue.png", "milestones.png"})
        EXPECT_EQ(ReadFile(out / chart).substr(1, 3), "PNG") << chart;
    EXPECT_NE(ReadFile(out / "summary.txt").find("song 2: 2 / 1 / 1 / 1"), std::string::npos);
}

// A command that could not do its job says why and exits non-zero.
TEST_F(EventStoreUploadTest, ReportOnADeadStoreFailsWithTheReason) {
    const std::string url = server_->url();
    server_->Stop();
    ASSERT_NE(RunProgram({(BuildDir() / "bin/shooter-events").string(), "report", "--clickhouse", url, "--out",
                          (data_ / "r").string()}),
              0);
    EXPECT_NE(RunProgram({(BuildDir() / "bin/shooter-events").string(), "report", "--clickhouse", url, "--days",
                          "soon", "--out", (data_ / "r").string()}),
              0);
}

}  // namespace
