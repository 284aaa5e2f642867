// The event store as the game meets it, through the events endpoint (nginx on the repo's
// configuration) into a real local ClickHouse: the uploader's rows land once each even when a
// batch is sent again; what the game would never send (SQL, a login, a body past the bound, a
// burst past the rate) is refused and writes nothing; rows that do not fit the table, and
// batches the store refused for a stale password, are parked until the server is mended and
// then delivered by the game itself; the report counts each event once by the game's own rules
// over whole UTC days; the users can do only their own work; the monthly table of the first
// layout moves into the day-partitioned one; and the cluster form shards by device over two
// servers.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/platform/HttpPost.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/EventUploadForm.h"
#include "game/analytics/StoreAnswer.h"
#include "tests/support/EventStore.h"
#include "tools/events/Report.h"

using namespace testing_support;
using json = nlohmann::json;

namespace {

class EventStoreUploadTest : public EventStoreTest {
protected:
    // The game's uploader on a queue of its own, as a launch opens it, posting to `url` (the
    // endpoint's by default).
    std::unique_ptr<EventPipeline> Pipeline(const std::string& file, size_t batch = 50,
                                            std::string url = "") {
        EventPipeline::Options o;
        o.file = data_ / file;
        o.form = EventPipeline::Options::Form::Events;
        o.eventsUrl = url.empty() ? Endpoint().url() : url;
        o.batchSize = batch;
        o.minBackoffSeconds = 0.05;
        o.maxBackoffSeconds = 0.2;
        return std::make_unique<EventPipeline>(o, MakeDesktopHttpPoster());
    }
    static bool Drained(EventPipeline& p) { return p.Pending() == 0 && !p.Uploading(); }
};

json Track(const std::string& name, json properties, int64_t unixMillis, const char* build = "1.2.0") {
    return {{"service", "product"},     {"kind", "track"},          {"name", name},
            {"unixMillis", unixMillis}, {"properties", properties}, {"super", {{"lt", 0}}},
            {"appVersion", build},      {"platform", "linux"},      {"session", 1}};
}

json Impression(const std::string& format, double value, int64_t unixMillis) {
    return {{"service", "event"},
            {"kind", "event"},
            {"name", "ad_impression"},
            {"unixMillis", unixMillis},
            {"appVersion", "1.2.0"},
            {"platform", "linux"},
            {"session", 1},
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
    auto form = MakeEventsForm(Endpoint().url());
    HttpCallRequest again = form->Request(p->deviceId(), {first});
    engine::platform::HttpRequest req{again.method, again.url, again.body, again.headers, 10, "", again.gzip};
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
    EXPECT_EQ(
        Count(
            "SELECT toUInt64(time) = intDiv(unix_millis, 1000) AS n FROM shooter.events FINAL WHERE seq = 5"),
        1);
}

// A table the rows do not fit (none at all, or one from before a column was added) refuses every
// batch: each is parked at once instead of blocking the queue; once the schema is mended the
// next launch delivers them, with no tool run on the player's machine.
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
        p = Pipeline(file, 40);
        ASSERT_TRUE(StepUntilReal([&] { return Drained(*p) && p->Parked() == 0; }));
        EXPECT_EQ(log_.Count("analytics delivered 40 parked event(s)"), 2);
        EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), 100);
        EXPECT_EQ(Count("SELECT max(seq) AS n FROM shooter.events FINAL"), 100);
    }
}

// One request as any client may make it, answered by the endpoint (or the store behind it).
engine::platform::HttpResponse Post(const std::string& url, const std::string& body,
                                    std::vector<std::string> headers = {},
                                    const std::string& method = "POST") {
    engine::platform::HttpRequest req;
    req.method = method;
    req.url = url;
    req.body = body;
    req.headers = std::move(headers);
    req.headers.push_back("Content-Type: application/x-ndjson");
    req.timeoutSeconds = 30;
    auto t = engine::platform::HttpTransfer::Start(std::move(req));
    t->Wait();
    return t->response();
}

std::string Row(const std::string& device, int seq) {
    return json{{"device_id", device}, {"seq", seq},          {"service", "product"},
                {"kind", "track"},     {"name", "gain_coin"}, {"params", "{}"}}
               .dump() +
           "\n";
}

// Whoever posts to the endpoint can send rows of the table and nothing else: SQL in or around
// the rows, a statement or a setting in the address, a login of any user, another database, a
// body past the bound, an encoding the store does not read, another method or path. Each is
// refused (by nginx before the store sees a byte, or by the store's parser as a whole, with a
// code the game parks on), and only the rows that were rows of the table are written. Each
// answer is printed beside its case.
TEST_F(EventStoreUploadTest, EndpointTakesRowsAloneAndRefusesEverythingElse) {
    EventsEndpoint endpoint(server_->port(), server_->passwords().ingest, {.maxBody = "4k"});
    ASSERT_FALSE(endpoint.url().empty()) << endpoint.Output();
    const std::string url = endpoint.url();
    const std::string base = url.substr(0, url.rfind('/'));
    const std::string admin = "X-ClickHouse-Key: " + server_->passwords().admin;
    std::string big;
    for (int seq = 100; big.size() <= 4096; ++seq) big += Row("forged", seq);
    struct Case {
        std::string name, url, body;
        std::vector<std::string> headers;
        long status;
        bool store = false;  // refused by the store's parser (else by nginx)
        std::string method = "POST";
    };
    const std::vector<Case> cases = {
        {"SQL in place of rows", url, "DROP TABLE shooter.events", {}, 500, true},
        {"SQL after a row", url, Row("forged", 1) + "; TRUNCATE TABLE shooter.events", {}, 500, true},
        {"a column of its own",
         url,
         R"({"device_id":"forged","seq":2,"query":"DROP TABLE shooter.events"})",
         {},
         500,
         true},
        {"SQL where a number goes",
         url,
         R"({"device_id":"forged","seq":"3); DROP TABLE shooter.events; --"})",
         {},
         500,
         true},
        {"a statement in the address",
         url + "?query=DROP%20TABLE%20shooter.events",
         Row("forged", 4),
         {},
         403},
        {"a setting in the address", url + "?readonly=0", Row("forged", 5), {}, 403},
        {"the operator's login", url, Row("forged", 6), {"X-ClickHouse-User: default", admin}, 403},
        {"a login by basic auth", url, Row("forged", 7), {"Authorization: Basic ZGVmYXVsdDo="}, 403},
        {"another database", url, Row("forged", 8), {"X-ClickHouse-Database: system"}, 403},
        {"a body over the bound", url, big, {}, 413},
        {"an encoding the store does not read", url, Row("forged", 9), {"Content-Encoding: br"}, 415},
        {"a read", url, "", {}, 403, false, "GET"},
        {"another path", base + "/?query=SELECT%201", Row("forged", 10), {}, 404},
    };
    std::printf("the events endpoint's answers (nginx in front of ClickHouse):\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Post(c.url, c.body, c.headers, c.method);
        EXPECT_EQ(a.status, c.status) << a.body;
        const auto code = StoreExceptionCode(a.Header("X-ClickHouse-Exception-Code"), a.body);
        if (c.store) {
            // The game parks such a batch rather than sending it again.
            EXPECT_TRUE(code && RowsDoNotFit(*code)) << a.body;
        } else {
            EXPECT_EQ(a.Header("Server"), "nginx") << "answered by nginx itself";
        }
        std::printf("  %-36s %ld %s\n", c.name.c_str(), a.status,
                    c.store ? a.body.substr(0, a.body.find(" (at row")).c_str() : "(nginx)");
    }
    const auto good = Post(url, Row("good", 1) + Row("good", 2));
    EXPECT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 2);
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events WHERE device_id != 'good'"), 0);
    EXPECT_EQ(
        Count("SELECT count() AS n FROM system.columns WHERE database = 'shooter' AND table = 'events'"), 12);
    for (const auto& r : endpoint.Requests("/events"))
        if (r.status == 200) EXPECT_EQ(r.method, "POST");
}

// A client past its rate is answered 429 by nginx and the store never sees those requests: of a
// burst of posts, exactly the rate's first request and its burst are written.
TEST_F(EventStoreUploadTest, BurstOverTheRateIsRefusedAndWritesNothing) {
    EventsEndpoint endpoint(server_->port(), server_->passwords().ingest, {.rate = "1r/m", .burst = 3});
    ASSERT_FALSE(endpoint.url().empty()) << endpoint.Output();
    std::vector<int> taken;
    int refused = 0;
    for (int seq = 1; seq <= 10; ++seq) {
        const auto a = Post(endpoint.url(), Row("burst", seq));
        if (a.status == 200) taken.push_back(seq);
        refused += a.status == 429;
        EXPECT_TRUE(a.status == 200 || a.status == 429) << a.status << " " << a.body;
    }
    std::printf("a burst of 10 posts at 1r/m with a burst of 3: %zu taken, %d answered 429\n", taken.size(),
                refused);
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(refused, 6);
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 4);
    EXPECT_EQ(Count("SELECT max(seq) AS n FROM shooter.events"), 4);
}

// An endpoint deployed with a stale ingest password: the store refuses the login (401, passed on
// by nginx) and the game parks every batch; once the operator mends the password and reloads,
// the next launch delivers them all by itself.
TEST_F(EventStoreUploadTest, BatchesParkedOnA401GoOnceTheEndpointIsMended) {
    EventsEndpoint endpoint(server_->port(), "stale0password", {});
    ASSERT_FALSE(endpoint.url().empty()) << endpoint.Output();
    const int64_t now = engine::Clock::UnixMillis();
    auto p = Pipeline("stale.sqlite", 40, endpoint.url());
    for (int i = 0; i < 100; ++i) p->Append(Track("gain_coin", {{"num", i}}, now).dump());
    ASSERT_TRUE(StepUntilReal([&] { return Drained(*p); }));
    EXPECT_EQ(p->Parked(), 100u);
    EXPECT_EQ(log_.Count("analytics upload refused (HTTP 401: Code: 193,"), 3);
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 0);
    EXPECT_EQ(endpoint.RequestCount("/events", 3), 3);

    ASSERT_TRUE(endpoint.Mend(server_->passwords().ingest)) << endpoint.Output();
    p.reset();
    p = Pipeline("stale.sqlite", 40, endpoint.url());
    ASSERT_TRUE(StepUntilReal([&] { return Drained(*p) && p->Parked() == 0; }));
    EXPECT_EQ(log_.Count("analytics delivered 40 parked event(s)"), 2);
    EXPECT_TRUE(log_.Contains("analytics delivered 20 parked event(s), seq 81-100"));
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), 100);
    EXPECT_EQ(Count("SELECT uniqExact(seq) AS n FROM shooter.events"), 100);
}

// Three installs, one of them with a resent batch and an event older than the period; the
// figures follow the game's rules: a play (the tutorial too) is finished when its result shows
// 100 %, the funnel takes each install step by step from its first launch (songs besides the
// tutorial), each impression counts once with its format and value, songs go by their names, and
// active devices, revenue and sessions are told apart by build.
TEST_F(EventStoreUploadTest, ReportCountsEachEventOnceByTheGamesRules) {
    const int64_t now = engine::Clock::UnixMillis();
    const int64_t monthAgo = now - int64_t{30} * 86400 * 1000;
    auto a = Pipeline("a.sqlite", 5);
    for (const json& e :
         {Track("ta_app_start", json::object(), now), Track("nu_enter_ingame", json::object(), now),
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
               {"appVersion", "1.2.0"},
               {"platform", "linux"},
               {"session", 1},
               {"params", {{"value", 0.012}}}},
          json{{"service", "event"},
               {"kind", "event"},
               {"name", "AdLTV_OneDay_Top50Percent"},
               {"unixMillis", now},
               {"appVersion", "1.2.0"},
               {"platform", "linux"},
               {"session", 1},
               {"params", {{"value", 0.08}}}}})
        a->Append(e.dump());
    auto b = Pipeline("b.sqlite");
    // Install b died in the tutorial: its first result screen is not a finished tutorial.
    for (const json& e :
         {Track("ta_app_start", json::object(), now, "1.1.0"),
          Track("nu_enter_ingame", json::object(), now, "1.1.0"),
          Track("nu_enter_overpage", json::object(), now, "1.1.0"),
          Track("enter_overpage", {{"songname", 1008}, {"percent", 40}, {"star", 0}}, now, "1.1.0")})
        b->Append(e.dump());
    // Install c never saw the tutorial's HUD: it is launched, and no further down the funnel
    // whatever songs it played.
    auto c = Pipeline("c.sqlite");
    for (int song : {1008, 1, 2, 3, 3})
        c->Append(Track("click_ingame_taptoplay", {{"songname", song}}, now, "1.1.0").dump());
    ASSERT_TRUE(StepUntilReal([&] { return Drained(*a) && Drained(*b) && Drained(*c); }));
    // The first batch of install a again, as after a kill between the answer and the removal.
    store_->Run("INSERT INTO shooter.events SELECT * FROM shooter.events WHERE seq <= 5 AND device_id = '" +
                a->deviceId() + "'");

    const auto out = data_ / "report";
    std::vector<std::string> report = {
        (BuildDir() / "bin/shooter-events").string(),
        "report",
        "--days",
        "7",
        "--end",
        "today",
        "--songs",
        (std::filesystem::path(SHOOTER_ASSETS_DIR) / "content/tables/songTable.txt").string(),
        "--out",
        out.string()};
    for (const auto& a : ReaderLogin()) report.push_back(a);
    ASSERT_EQ(RunProgram(report), 0);
    json f = json::parse(ReadFile(out / "figures.json"));
    EXPECT_EQ(f["events"], 18 - 1 + 4 + 5);
    std::map<int64_t, std::vector<int64_t>> songs;
    std::map<int64_t, std::string> names;
    for (const auto& s : f["songs"]) {
        songs[s["song"]] = {s["started"], s["finished"], s["deaths"], s["relives"]};
        names[s["song"]] = s["name"];
    }
    EXPECT_EQ(names[1008], "First Light");
    EXPECT_EQ(names[2], "Paper Satellites");
    EXPECT_EQ(songs[1008], (std::vector<int64_t>{2, 1, 0, 0}));
    EXPECT_EQ(songs[2], (std::vector<int64_t>{2, 1, 1, 1}));
    EXPECT_EQ(songs[1], (std::vector<int64_t>{2, 0, 1, 0}));
    EXPECT_EQ(songs[3], (std::vector<int64_t>{2, 0, 0, 0}));
    EXPECT_EQ(f["funnel"],
              json::parse(R"({"launched":3,"tutorialStarted":2,"tutorialFinished":1,"songs":[1,1,0]})"));
    ASSERT_EQ(f["ads"].size(), 2u);
    EXPECT_EQ(f["ads"][0]["format"], "BANNER");
    EXPECT_EQ(f["ads"][0]["impressions"], 1);
    EXPECT_EQ(f["ads"][1]["format"], "REWARDED");
    EXPECT_EQ(f["ads"][1]["impressions"], 2);
    EXPECT_NEAR(f["ads"][1]["revenue"].get<double>(), 0.008, 1e-12);
    EXPECT_EQ(f["milestones"], json::parse(R"([{"name":"AdLTV_OneDay_Top50Percent","reached":1,"installs":1},
                                               {"name":"Total_Ads_Revenue_001","reached":1,"installs":1}])"));
    // Today's devices by build: a (1.2.0) with its two impressions of today, b and c (1.1.0).
    std::map<std::string, json> daily;
    for (const auto& d : f["daily"]) daily[d["appVersion"].get<std::string>()] = d;
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_EQ(daily["1.2.0"]["activeDevices"], 1);
    EXPECT_NEAR(daily["1.2.0"]["revenuePerActive"].get<double>(), 0.0082, 1e-12);
    EXPECT_EQ(daily["1.1.0"]["activeDevices"], 2);
    EXPECT_EQ(daily["1.1.0"]["revenue"], 0.0);
    for (const auto& b : f["builds"]) {
        EXPECT_EQ(b["sessions"], b["appVersion"] == "1.2.0" ? 1 : 2) << b.dump();
        EXPECT_EQ(b["day1Cohort"], 0) << "no install launched today has had its next day yet";
    }
    for (const char* chart :
         {"plays.png", "deaths.png", "funnel.png", "ad_impressions.png", "ad_revenue.png", "milestones.png",
          "active_devices.png", "revenue_per_active.png", "retention.png", "sessions.png"})
        EXPECT_EQ(ReadFile(out / chart).substr(1, 3), "PNG") << chart;
    EXPECT_NE(ReadFile(out / "summary.txt").find("Paper Satellites (2): 2 / 1 / 1 / 1"), std::string::npos);
    EXPECT_NE(ReadFile(out / "chart-data/milestones.gp").find("noenhanced"), std::string::npos);
}

// A command that could not do its job says why and exits non-zero.
TEST_F(EventStoreUploadTest, ReportOnADeadStoreFailsWithTheReason) {
    const std::string url = server_->url();
    auto login = ReaderLogin();
    server_->Stop();
    const std::string tool = (BuildDir() / "bin/shooter-events").string();
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), tool);
        args.insert(args.end(), login.begin(), login.end());
        return RunProgram(args);
    };
    EXPECT_NE(with({"report", "--out", (data_ / "r").string()}), 0);
    EXPECT_NE(with({"report", "--days", "soon", "--out", (data_ / "r").string()}), 0);
    EXPECT_NE(with({"report", "--end", "2026-13-40", "--out", (data_ / "r").string()}), 0);
}

}  // namespace

namespace {

// A period is whole UTC days, ending yesterday unless asked otherwise: the first and the last
// day are never cut where the report happened to be run.
TEST(ReportPeriodTest, IsWholeUtcDays) {
    engine::Clock::Set(engine::DateTime::FromParts(2026, 3, 15, 10, 0, 0));
    const int64_t offset = engine::Clock::UtcOffsetSeconds();
    engine::Clock::Set(
        engine::DateTime::FromParts(2026, 3, 15, 10, 0, 0).AddSeconds(static_cast<double>(offset)));
    struct Case {
        const char* last;
        int days;
        const char* first;
        const char* lastDay;
        bool today;
    } cases[] = {
        {"", 7, "2026-03-08", "2026-03-14", false},
        {"yesterday", 1, "2026-03-14", "2026-03-14", false},
        {"today", 2, "2026-03-14", "2026-03-15", true},
        {"2026-03-01", 3, "2026-02-27", "2026-03-01", false},
    };
    for (const auto& c : cases) {
        const auto p = events::ReportPeriod::Ending(c.last, c.days);
        EXPECT_EQ(p.first, c.first) << c.last;
        EXPECT_EQ(p.last, c.lastDay) << c.last;
        EXPECT_EQ(p.lastIsToday, c.today) << c.last;
    }
    EXPECT_THROW(events::ReportPeriod::Ending("15/03/2026", 7), std::invalid_argument);
    engine::Clock::UseSystem();
}

class EventStoreServerTest : public testing_support::EventStoreTest {
protected:
    void Insert(const std::string& device, int64_t seq, const std::string& name, const std::string& time,
                const std::string& build = "", const std::string& platform = "", int session = 0) {
        store_->Run(
            "INSERT INTO shooter.events (device_id, seq, service, kind, name, time, unix_millis, params, "
            "super,"
            " app_version, platform, session) VALUES ('" +
            device + "', " + std::to_string(seq) + ", 'product', 'track', '" + name + "', toDateTime('" +
            time + "', 'UTC'), toUInt64(toDateTime('" + time + "', 'UTC')) * 1000, '{}', '{}', '" + build +
            "', '" + platform + "', " + std::to_string(session) + ")");
    }
};

// The rows at the edges of the days are counted in their own day, nowhere else.
TEST_F(EventStoreServerTest, ReportCountsTheRowsOfItsDaysAlone) {
    Insert("a", 1, "ta_app_start", "2026-03-13 23:59:59");
    Insert("a", 2, "gain_coin", "2026-03-14 00:00:00");
    Insert("a", 3, "gain_coin", "2026-03-14 23:59:59");
    Insert("a", 3, "gain_coin", "2026-03-14 23:59:59");  // a resent copy
    Insert("a", 4, "gain_coin", "2026-03-15 00:00:00");
    const auto f = events::QueryReport(*reader_, events::ReportPeriod::Ending("2026-03-14", 1));
    EXPECT_EQ(f.events, 2);
    ASSERT_EQ(f.daily.size(), 1u);
    EXPECT_EQ(f.daily[0].day, "2026-03-14");
    EXPECT_EQ(f.funnel.launched, 0) << "its first launch was the day before";
}

// Retention follows the installs first launched in the period, by the build of their first launch,
// counted only where the day it asks about is in the period; a session lasts from its first
// event to its last.
TEST_F(EventStoreServerTest, RetentionAndSessionsAreTakenByBuild) {
    Insert("a", 1, "ta_app_start", "2026-03-01 10:00:00", "1.0", "linux", 1);
    Insert("a", 2, "gain_coin", "2026-03-01 10:01:30", "1.0", "linux", 1);
    Insert("a", 3, "ta_app_start", "2026-03-02 09:00:00", "1.0", "linux", 2);  // back the next day
    Insert("b", 1, "ta_app_start", "2026-03-01 12:00:00", "1.0", "linux", 1);
    Insert("b", 2, "ta_app_start", "2026-03-08 12:00:00", "1.1", "linux", 2);  // back a week later, updated
    Insert("c", 1, "ta_app_start", "2026-03-06 08:00:00", "1.1", "windows", 1);
    Insert("d", 5, "gain_coin", "2026-03-01 08:00:00", "1.0", "linux", 3);  // launched before the period
    const auto f = events::QueryReport(*reader_, events::ReportPeriod::Ending("2026-03-10", 10));
    std::map<std::string, events::ReportFigures::Build> builds;
    for (const auto& b : f.builds) builds[b.appVersion + " " + b.platform] = b;
    ASSERT_EQ(builds.size(), 3u);
    const auto& old = builds["1.0 linux"];
    EXPECT_EQ(old.day1Cohort, 2);
    EXPECT_EQ(old.day1Retained, 1);
    EXPECT_EQ(old.day7Cohort, 2);
    EXPECT_EQ(old.day7Retained, 1);
    EXPECT_EQ(old.sessions, 4);  // a's two, b's first and d's (b's second is 1.1's)
    EXPECT_DOUBLE_EQ(old.averageSessionSeconds, 90.0 / 4);
    EXPECT_DOUBLE_EQ(old.medianSessionSeconds, 0);
    const auto& windows = builds["1.1 windows"];
    EXPECT_EQ(windows.day1Cohort, 1);
    EXPECT_EQ(windows.day1Retained, 0);
    EXPECT_EQ(windows.day7Cohort, 0) << "its seventh day is after the period";
    EXPECT_EQ(builds["1.1 linux"].sessions, 1);
    EXPECT_EQ(builds["1.1 linux"].day1Cohort, 0);
    std::map<std::string, int64_t> active;
    for (const auto& d : f.daily) active[d.day + " " + d.appVersion] += d.activeDevices;
    EXPECT_EQ(active["2026-03-01 1.0"], 3);
    EXPECT_EQ(active["2026-03-08 1.1"], 1);
}

// Each user does its own work and nothing else; no one gets in without a password.
TEST_F(EventStoreServerTest, UsersCanDoTheirOwnWorkAlone) {
    Insert("a", 1, "ta_app_start", "2026-03-14 10:00:00");
    const auto& pw = server_->passwords();
    events::ClickHouse ingest(server_->url(), "ingest", pw.ingest), nobody(server_->url(), "default", "");
    struct Case {
        const events::ClickHouse* as;
        std::string statement;
        std::set<int> refusedWith;  // the store's exception codes; none when it is allowed
    } cases[] = {
        {&ingest, "INSERT INTO shooter.events (device_id, seq) VALUES ('b', 1)", {}},
        {&ingest, "TRUNCATE TABLE shooter.events", {392}},  // QUERY_IS_PROHIBITED
        {&ingest, "DROP TABLE shooter.events", {392}},
        {&ingest, "CREATE TABLE shooter.x (a UInt8) ENGINE = Memory", {392}},
        {&ingest, "ALTER TABLE shooter.events DELETE WHERE 1", {392}},
        {&ingest, "SELECT count() FROM default.one", {291}},  // DATABASE_ACCESS_DENIED
        {reader_.get(), "SELECT count() FROM shooter.events", {}},
        {reader_.get(), "INSERT INTO shooter.events (device_id, seq) VALUES ('c', 1)", {164}},  // READONLY
        {reader_.get(), "TRUNCATE TABLE shooter.events", {164}},
        {reader_.get(), "SELECT * FROM url('" + server_->url() + "', CSV, 'a String')", {164}},
        {&nobody, "SELECT 1", {193, 194}},  // a wrong or a missing password
    };
    store_->Run("CREATE TABLE IF NOT EXISTS default.one (a UInt8) ENGINE = Memory");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.as->user()) + ": " + c.statement);
        if (c.refusedWith.empty()) {
            EXPECT_NO_THROW(c.as->Run(c.statement));
            continue;
        }
        try {
            c.as->Run(c.statement);
            ADD_FAILURE() << "allowed";
        } catch (const events::StoreRefused& e) {
            EXPECT_TRUE(e.code() && c.refusedWith.count(*e.code())) << e.what();
        }
    }
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 2);
    // Nobody else on the machine may read the passwords, the data or the logs.
    const auto perms = std::filesystem::status(data_ / "clickhouse").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

// The first layout (month partitions sorted by device) moves aside when the schema is applied:
// its rows are in the day-partitioned table, and it stays until the operator drops it.
TEST_F(EventStoreServerTest, TheMonthlyTableMovesIntoTheDailyOne) {
    store_->Run("DROP TABLE shooter.events");
    store_->Run(
        "CREATE TABLE shooter.events (device_id String, seq UInt64, service String, kind String, name String,"
        " time DateTime('UTC'), unix_millis UInt64, params String, super String)"
        " ENGINE = ReplacingMergeTree() PARTITION BY toYYYYMM(time) ORDER BY (device_id, seq)");
    store_->Run(
        "INSERT INTO shooter.events SELECT 'a', number + 1, 'product', 'track', 'gain_coin',"
        " toDateTime('2026-03-01 00:00:00', 'UTC') + number * 3600, 0, '{}', '{}' FROM numbers(100)");
    std::string said;
    events::ApplySchema(*store_, "", &said);
    EXPECT_NE(said.find("moved 100 rows"), std::string::npos) << said;
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 100);
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events_monthly"), 100);
    EXPECT_EQ(
        Count("SELECT partition_key = 'toDate(time)' AS n FROM system.tables WHERE database = 'shooter' AND "
              "name = 'events'"),
        1);
    said.clear();
    events::ApplySchema(*store_, "", &said);  // once moved, applying again changes nothing
    EXPECT_EQ(said, "");
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events"), 100);
}

// The sharded form on two local servers: inserts into either server's Distributed table land on
// the shard of their device, a resent row lands beside its copy, and the report over the cluster
// counts each event once.
TEST(EventStoreClusterTest, ShardsByDeviceAndReportsEachEventOnce) {
    if (std::string why = events::LocalServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    testing_support::TempDir dir;
    auto servers = events::LocalServer::StartCluster(dir / "cluster", "shooter_test", 2);
    const auto& pw = servers[0]->passwords();
    testing_support::WriteFile(dir / "admin.password", pw.admin + "\n");
    ASSERT_EQ(testing_support::RunProgram(
                  {(testing_support::BuildDir() / "bin/shooter-events").string(), "schema", "--clickhouse",
                   servers[0]->url() + "," + servers[1]->url(), "--cluster", "shooter_test", "--user",
                   "default", "--password-file", (dir / "admin.password").string()}),
              0);
    const std::string today = events::ReportPeriod::Ending("today", 1).last;
    for (int s = 0; s < 2; ++s) {
        events::ClickHouse ingest(servers[static_cast<size_t>(s)]->url(), "ingest", pw.ingest);
        std::string rows;
        for (int d = 0; d < 20; ++d)
            for (int seq = 1; seq <= 5; ++seq)
                rows += "{\"device_id\":\"dev" + std::to_string(d) + "\",\"seq\":" + std::to_string(seq) +
                        ",\"service\":\"product\",\"kind\":\"track\",\"name\":\"gain_coin\",\"time\":\"" +
                        today +
                        " 10:00:00\",\"unix_millis\":0,\"params\":\"{}\",\"super\":\"{}\",\"session\":1}\n";
        // The second server gets the same rows again: every one is a resent copy.
        ingest.Run("INSERT INTO shooter.events FORMAT JSONEachRow\n" + rows);
    }
    std::set<std::string> seen[2];
    for (int s = 0; s < 2; ++s) {
        events::ClickHouse admin(servers[static_cast<size_t>(s)]->url(), "default", pw.admin);
        for (const auto& line : admin.Rows("SELECT DISTINCT device_id FROM shooter.events_local"))
            seen[s].insert(json::parse(line)["device_id"].get<std::string>());
    }
    EXPECT_FALSE(seen[0].empty());
    EXPECT_FALSE(seen[1].empty());
    EXPECT_EQ(seen[0].size() + seen[1].size(), 20u);
    for (const auto& d : seen[0]) EXPECT_EQ(seen[1].count(d), 0u) << d << " on both shards";
    events::ClickHouse reader(servers[1]->url(), "reader", pw.reader);
    const auto f = events::QueryReport(reader, events::ReportPeriod::Ending("today", 1));
    EXPECT_EQ(f.events, 100);
    ASSERT_EQ(f.daily.size(), 1u);
    EXPECT_EQ(f.daily[0].activeDevices, 20);
}

}  // namespace
