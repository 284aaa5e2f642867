// The analytics pipeline's figures, each section beside its reference:
//   startup     a launch with a million queued events against one with an empty queue (and the
//               figure measured before the outbox's housekeeping thread); the background trim
//               to the bound, the worst append meanwhile, and the drained file's size.
//   report      the report over whole days at 10 M and 50 M rows made by ClickHouse itself,
//               beside the monthly FINAL report it replaced, on the same rows.
//   throughput  events a second one client's uploader (EventPipeline pumped at 60 frames a
//               second: SQLite read, rows, gzip, one request at a time, removal) sustains through
//               the events endpoint (nginx on deploy/nginx/events, started here in front of a
//               local store) with its shipped bounds and with them lifted, beside straight into
//               the store's own insert; each beside the same rows prebuilt and posted back to back.
//   growth      the shipped game plays headless sessions with ads (autoplay at 80 %, songs 1 and
//               2 in turn) against a dead endpoint until 10 minutes of game time have been
//               played; the outbox's events and bytes are what 10 minutes of play leave behind.
// `bench_events SECTION...` runs those named. What needs a server is skipped without
// clickhouse-server.
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/HttpOutbox.h"
#include "engine/platform/HttpPost.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/EventUploadForm.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/LocalServer.h"
#include "tools/events/Process.h"
#include "tools/events/Report.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Steady = std::chrono::steady_clock;
using testing_support::BuildDir;

namespace {

double Since(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

// A record the size and shape of a play's events.
std::string Record(int i) {
    return json{{"service", "product"},
                {"kind", "track"},
                {"name", "click_ingame_taptoplay"},
                {"time", "2026-03-15T10:00:00"},
                {"unixMillis", engine::Clock::UnixMillis()},
                {"deviceId", "0123456789abcdef0123456789abcdef"},
                {"appId", "acce9039421581f7a17ebf8039732e3a"},
                {"properties", {{"songname", 1 + i % 12}, {"isReplay", false}, {"skinID", 3}}},
                {"super", {{"abTest", "1.0.0_A"}, {"memoryRam", 16000}, {"lt", 0}}}}
        .dump();
}

// The uploader as the game runs it: pumped once a frame at 60 frames a second (the rest of the
// frame asleep), until the backlog has gone.
double PipelineRate(const std::string& url, const fs::path& file, int events, size_t batch) {
    EventPipeline::Options o;
    o.file = file;
    o.form = EventPipeline::Options::Form::Events;
    o.eventsUrl = url;
    o.batchSize = batch;
    o.maxEvents = static_cast<size_t>(events) + 1;
    o.hookIntoFrame = false;
    EventPipeline p(o, MakeDesktopHttpPoster());
    for (int i = 0; i < events; ++i) p.Append(Record(i));
    const auto frame = std::chrono::microseconds(16667);
    const auto start = Steady::now();
    for (auto next = start; !p.Drained(); next += frame) {
        p.Pump();
        // A 429 from the endpoint's rate limit is part of the figure: the uploader waits it out.
        if (p.Parked() > 0 || Since(start) > 300) throw std::runtime_error("upload refused or stuck");
        std::this_thread::sleep_until(next + frame);
    }
    return events / Since(start);
}

// The same rows, prebuilt and gzipped, posted back to back to the same address: what the
// endpoint and the store take from one client that does nothing else.
double BareRate(const std::string& url, int events, size_t batch) {
    auto form = MakeEventsForm(url);
    std::vector<std::string> bodies;
    for (int first = 0; first < events; first += static_cast<int>(batch)) {
        std::vector<engine::platform::HttpOutbox::Record> records;
        for (int i = first; i < std::min(events, first + static_cast<int>(batch)); ++i)
            records.push_back({1000000 + i, Record(i)});
        bodies.push_back(engine::platform::Gzip(form->Request("bare", records).body));
    }
    const auto start = Steady::now();
    for (auto& body : bodies) {
        engine::platform::HttpRequest req;
        req.method = "POST";
        req.url = url;
        req.body = std::move(body);
        req.headers = {"Content-Type: application/x-ndjson", "Content-Encoding: gzip"};
        req.timeoutSeconds = 30;
        // A 429 of the endpoint's rate limit is asked again 10 ms later, as keen as a client may be.
        for (;;) {
            auto t = engine::platform::HttpTransfer::Start(req);
            t->Wait();
            if (t->response().status == 429) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (!t->response().Ok()) throw std::runtime_error("bare insert failed: " + t->response().body);
            break;
        }
    }
    return events / Since(start);
}

constexpr size_t kBatches[] = {100, 500};  // the game's batch (uploadBatchSize) and a larger one

// The uploader's and the bare posts' rates into `url` at each of kBatches; the uploader's are
// returned, in that order.
std::vector<double> PrintRates(const std::string& into, const std::string& url, const fs::path& dir,
                               int events) {
    static int runs = 0;
    std::vector<double> uploader;
    std::printf("  %s:\n", into.c_str());
    for (size_t batch : kBatches) {
        const fs::path outbox = dir / ("outbox-" + std::to_string(++runs));
        const double pipeline = PipelineRate(url, outbox, events, batch);
        const double bare = BareRate(url, events, batch);
        std::printf("    batch %4zu: uploader %8.0f events/s, bare posts %8.0f events/s, ratio %.2f\n", batch,
                    pipeline, bare, pipeline / bare);
        uploader.push_back(pipeline);
    }
    return uploader;
}

// Through the events endpoint players meet, with the bounds it ships with (deploy/nginx/events:
// 20 requests a second and a burst of 40 per client, 256 KB a body) and with them lifted; and
// straight into the store's insert under the ingest login, what the endpoint forwards to. With
// `endpoint` (an endpoint already running) only through that one.
void Throughput(const fs::path& dir, const std::string& endpoint) {
    const int kEvents = 20000;
    std::printf("upload, one client at 60 frames a second, %d events of about %zu bytes:\n", kEvents,
                Record(0).size());
    if (!endpoint.empty()) {
        PrintRates("through " + endpoint, endpoint, dir, kEvents);
        return;
    }
    auto server = events::LocalServer::Start(dir / "clickhouse");
    events::ApplySchema(events::ClickHouse(server->url(), "default", server->passwords().admin));
    const std::string& key = server->passwords().ingest;
    testing_support::EventsEndpoint shipped(server->port(), key,
                                            {.rate = "20r/s", .burst = 40, .maxBody = "256k"});
    testing_support::EventsEndpoint open(server->port(), key, {.rate = "10000r/s", .burst = 10000});
    if (shipped.url().empty() || open.url().empty())
        throw std::runtime_error("the events endpoint did not come up:\n" + shipped.Output() + open.Output());
    const auto bounded =
        PrintRates("through the endpoint, its shipped bounds (20r/s, burst 40)", shipped.url(), dir, kEvents);
    const auto lifted = PrintRates("through the endpoint, bounds lifted", open.url(), dir, kEvents);
    const auto store = PrintRates(
        "straight into the store's insert (the reference)",
        server->url() +
            "?query=INSERT%20INTO%20shooter.events%20FORMAT%20JSONEachRow&user=ingest&password=" + key,
        dir, kEvents);
    for (size_t i = 0; i < store.size(); ++i)
        std::printf(
            "  the uploader at batch %zu through the endpoint / straight into the store: %.2f with its "
            "bounds, %.2f with them lifted\n",
            kBatches[i], bounded[i] / store[i], lifted[i] / store[i]);
}

// Plays headless sessions against a dead store until `playSeconds` of game time are behind.
void Growth(const fs::path& dir, double playSeconds) {
    const fs::path profile = dir / "profile";
    auto doc = json::parse(testing_support::ReadFile(BuildDir() / "packaged/settings.json"));
    doc["revenue"]["configHost"] = "";
    doc["analytics"]["uploadTo"] = "events";
    // Ads load in wall time; a session compressed into a fraction of a second would find none
    // ready, where a real one, minutes long, finds them loaded.
    auto& house = doc["ads"]["house"];
    house["initLatency"] = 0.01;
    for (const char* f : {"rewarded", "interstitial", "appOpen", "banner", "mrec"})
        house[f]["latency"] = 0.01;
    testing_support::WriteFile(dir / "settings.json", doc.dump());
    const std::regex done(R"(run: done \(([0-9.]+) s of game time\))");
    double played = 0;
    int sessions = 0;
    const auto start = Steady::now();
    while (played < playSeconds) {
        const fs::path log = dir / "session.log";
        fs::remove(log);
        const std::string song = sessions % 2 ? "2" : "1";
        // Port 9 on loopback: nothing listens, as when the store is down.
        int rc =
            events::Run({(BuildDir() / "bin/shooter").string(), "--headless", "--autoplay", "0.8", "--song",
                         song, "--log-level", "info", "--data-dir", profile.string(), "--settings",
                         (dir / "settings.json").string(), "--content", (BuildDir() / "packaged").string(),
                         "--events-url", "http://127.0.0.1:9/events"},
                        log);
        std::ifstream in(log);
        std::smatch m;
        double session = 0;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, done)) session = std::stod(m[1]);
        if (rc != 0 || session <= 0) throw std::runtime_error("session failed:\n" + events::Tail(log, 10));
        played += session;
        ++sessions;
    }
    auto outbox = engine::platform::HttpOutbox::Open(profile / "analytics.sqlite", 1u << 30);
    const size_t count = outbox->Count();
    outbox.reset();
    uintmax_t bytes = 0;
    for (const char* f : {"analytics.sqlite", "analytics.sqlite-wal"})
        if (fs::exists(profile / f)) bytes += fs::file_size(profile / f);
    std::printf("outbox while the store is down, %.0f s of game time in %d sessions (%.1f s of wall time):\n",
                played, sessions, Since(start));
    std::printf("  %zu events, %.1f events per minute of play, %ju bytes on disk (%.0f bytes per event)\n",
                count, count * 60 / played, bytes, static_cast<double>(bytes) / static_cast<double>(count));
    std::printf("  so the default bound of 100000 queued events lasts about %.0f hours of play offline\n",
                100000 / (count * 3600 / played));
}

// Rows generated inside ClickHouse (INSERT ... SELECT FROM numbers()), shaped like the game's:
// 250 events per install over 28 days, a first launch (seq 1) per install, plays, deaths,
// relives, ad impressions, milestones, two builds on two platforms, a session per 30 events.
std::string GenerateRows(const std::string& table, int64_t rows) {
    const int64_t devices = std::max<int64_t>(1, rows / 250);
    const std::string d = std::to_string(devices);
    return "INSERT INTO " + table +
           " SELECT lower(hex(MD5(toString(d)))) AS device_id, s AS seq,"
           " multiIf(k < 7, 'event', 'product') AS service, multiIf(s = 1, 'start', k < 7, 'event', 'track') "
           "AS kind,"
           " multiIf(s = 1, '', k < 6, 'ad_impression', k = 6, 'Total_Ads_Revenue_001', k < 20,"
           " 'click_ingame_taptoplay', k < 33, 'enter_overpage', k < 40, 'enter_revive', k < 45, "
           "'click_revive',"
           " k < 50, 'nu_enter_ingame', 'gain_coin') AS name, toDateTime(t) AS time, toUInt64(t) * 1000 AS "
           "unix_millis,"
           " concat('{\"songname\":', toString(song), ',\"percent\":', toString((k * 7) % 101),"
           " ',\"ad_format\":\"', ['BANNER', 'INTER', 'REWARDED'][k % 3 + 1], '\",\"value\":0.004}') AS "
           "params,"
           " '{\"lt\":0}' AS super, ['1.0.0', '1.1.0'][d % 2 + 1] AS app_version,"
           " ['linux', 'windows'][intDiv(d, 2) % 2 + 1] AS platform, toUInt32(intDiv(s, 30) + 1) AS session"
           " FROM (SELECT number % " +
           d + " AS d, intDiv(number, " + d +
           ") + 1 AS s, intHash32(number) % 100 AS k,"
           " [1008, 1, 2, 3, 4, 5][intHash32(number + 7) % 6 + 1] AS song,"
           " toUInt32(toDateTime('2026-02-01 00:00:00', 'UTC')) + (d % 28) * 86400 + s * 900 + d % 600 AS t"
           " FROM numbers(" +
           std::to_string(rows) + "))";
}

// The report as it was before day partitions: FINAL over the table sorted by device with month
// partitions, the period a rolling window of the last days. Its four queries, on the same rows.
std::vector<std::pair<std::string, std::string>> MonthlyReportQueries(const std::string& from) {
    const std::string events = "(SELECT * FROM shooter.events_monthly FINAL WHERE time >= toDateTime('" +
                               from + "', 'UTC') AND time < toDateTime('" + from +
                               "', 'UTC') + 7 * 86400 AND (";
    return {
        {"songs",
         "SELECT song, countIf(name = 'click_ingame_taptoplay') AS started, countIf(name = 'enter_overpage'"
         " AND percent >= 100) AS finished, countIf(name = 'enter_revive') AS deaths,"
         " countIf(name = 'click_revive') AS relives FROM (SELECT name, visitParamExtractInt(params, "
         "'songname') AS song, visitParamExtractInt(params, 'percent') AS percent FROM " +
             events +
             "service = 'product' AND kind = 'track' AND name IN ('click_ingame_taptoplay', 'enter_overpage',"
             " 'enter_revive', 'click_revive')))) GROUP BY song ORDER BY song"},
        {"funnel",
         "SELECT count() AS launched, countIf(tutorialStarted) AS a, countIf(songs >= 1) AS b FROM (SELECT"
         " device_id, max(name = 'nu_enter_ingame') AS tutorialStarted, uniqExactIf(visitParamExtractInt("
         "params, 'songname'), name = 'click_ingame_taptoplay') AS songs FROM " +
             events + "1)) GROUP BY device_id)"},
        {"events", "SELECT count() AS n FROM " + events + "1))"},
        {"ads",
         "SELECT toString(toDate(time)) AS day, visitParamExtractString(params, 'ad_format') AS format,"
         " count() AS impressions, sum(visitParamExtractFloat(params, 'value')) AS revenue FROM " +
             events +
             "service = 'event' AND name = 'ad_impression')) GROUP BY day, format ORDER BY day, format"},
        {"milestones", "SELECT name, count() AS reached, uniqExact(device_id) AS installs FROM " + events +
                           "service = 'event' AND match(name, '^Total_Ads_Revenue_00[1-5]$')))"
                           " GROUP BY name ORDER BY name"},
    };
}

struct QueryTimes {
    double total = 0, worst = 0;
    std::string worstName;
};

QueryTimes TimeQueries(const events::ClickHouse& store,
                       const std::vector<std::pair<std::string, std::string>>& qs) {
    QueryTimes t;
    for (const auto& [name, sql] : qs) {
        const auto start = Steady::now();
        store.Rows(sql);
        const double s = Since(start);
        t.total += s;
        if (s > t.worst) {
            t.worst = s;
            t.worstName = name;
        }
    }
    return t;
}

// The report at 10 M and 50 M rows, beside the monthly FINAL report on the same rows. The rows
// span 28 days; the report reads its 7 whole days (a quarter of them), and once the whole span.
void ReportTimes(const fs::path& dir) {
    auto server = events::LocalServer::Start(dir / "clickhouse-report");
    events::ClickHouse admin(server->url(), "default", server->passwords().admin, 600);
    events::ClickHouse reader(server->url(), "reader", server->passwords().reader, 600);
    events::ApplySchema(admin);
    admin.Run(
        "CREATE TABLE shooter.events_monthly AS shooter.events ENGINE = ReplacingMergeTree() "
        "PARTITION BY toYYYYMM(time) ORDER BY (device_id, seq)");
    std::printf(
        "report over whole days (reader user), rows made by ClickHouse, 28 days, 250 events per install:\n");
    for (int64_t rows : {int64_t{10000000}, int64_t{50000000}}) {
        const auto fill = Steady::now();
        for (const char* table : {"shooter.events", "shooter.events_monthly"}) {
            admin.Run(std::string("TRUNCATE TABLE ") + table);
            admin.Run(GenerateRows(table, rows));
            // A resent batch's copies, as a kill between answer and removal leaves them.
            admin.Run(std::string("INSERT INTO ") + table + " SELECT * FROM " + table +
                      " WHERE seq <= 3 AND time < toDateTime('2026-02-20 00:00:00', 'UTC')");
        }
        std::printf("  %lld M rows (made in %.0f s):\n", static_cast<long long>(rows / 1000000), Since(fill));
        for (int days : {7, 28}) {
            const auto period = events::ReportPeriod::Ending("2026-02-28", days);
            const auto start = Steady::now();
            events::QueryReport(reader, period);
            const double report = Since(start);
            const auto alone = TimeQueries(reader, events::ReportQueries(period));
            const auto before = TimeQueries(admin, MonthlyReportQueries(period.first + " 00:00:00"));
            std::printf(
                "    %2d days: report %.2f s (its queries one by one %.2f s, slowest %s %.2f s); monthly "
                "FINAL "
                "report %.2f s (slowest %s %.2f s); ratio %.2f\n",
                days, report, alone.total, alone.worstName.c_str(), alone.worst, before.total,
                before.worstName.c_str(), before.worst, report / before.total);
        }
    }
}

// Measured on this machine at the commit before the outbox's housekeeping thread (04ac7f1), with
// this bench's start-up section: the trim was one DELETE on the first append, the check a full
// quick_check at open.
constexpr const char* kStartupBefore =
    "empty 8.0 ms, full 1529.9 ms, difference 1522.0 ms; and, in the issue, 316 MB kept after draining";

// Fills an outbox file with `events` records in one transaction, the way a long offline spell
// leaves it (the records are what the game writes, the ids in order).
void FillOutbox(const fs::path& file, int events) {
    engine::platform::HttpOutbox::Open(file, 1).reset();  // the game's own tables
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO outbox(body) VALUES(?)", -1, &insert, nullptr);
    for (int i = 0; i < events; ++i) {
        const std::string body = Record(i);
        sqlite3_bind_text(insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What a launch pays before its first frame goes on: the pipeline opens the queue, the first
// event is reported and the uploader's first step runs (no receiver: nothing is sent).
double StartupMillis(const fs::path& file) {
    EventPipeline::Options o;
    o.file = file;
    o.hookIntoFrame = false;
    const auto start = Steady::now();
    EventPipeline p(o, nullptr);
    p.Append(Record(0));
    p.Pump();
    return Since(start) * 1000;
}

// The queue's housekeeping beside the game: how long the trim of a million records to the bound
// takes in the background, the worst event append meanwhile (what a frame may wait), and the file
// once the queue has drained.
void Housekeeping(const fs::path& file) {
    const auto start = Steady::now();
    auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
    double worst = 0;
    int appends = 0;
    while (!outbox->WaitHousekeeping(0)) {
        const auto t = Steady::now();
        outbox->Append(Record(appends++));
        worst = std::max(worst, Since(t));
        std::this_thread::sleep_for(std::chrono::microseconds(16667));  // one append a frame
    }
    const double trim = Since(start);
    const size_t left = outbox->CountExactly();
    std::vector<int64_t> ids;
    for (const auto& r : outbox->Oldest(1u << 30)) ids.push_back(r.id);
    outbox->Remove(ids);
    outbox->WaitHousekeeping(600);
    std::printf(
        "  trim to the bound in the background: %.1f s, %zu left; worst of %d appends meanwhile %.1f ms\n",
        trim, left, appends, worst * 1000);
    std::printf("  drained: %ju bytes on disk (file and log)\n", outbox->FileBytes());
}

void Startup(const fs::path& dir) {
    const fs::path empty = dir / "startup-empty.sqlite", full = dir / "startup-full.sqlite";
    const int kQueued = 1000000;
    FillOutbox(full, kQueued);
    engine::platform::HttpOutbox::Open(empty, 1).reset();
    const uintmax_t before = fs::file_size(full);
    const double emptyMs = StartupMillis(empty), fullMs = StartupMillis(full);
    std::printf("start-up with %d queued events (the bound is 100000), %ju bytes:\n", kQueued, before);
    std::printf("  empty queue %.1f ms, full queue %.1f ms, difference %.1f ms (before: %s)\n", emptyMs,
                fullMs, fullMs - emptyMs, kStartupBefore);
    FillOutbox(full, kQueued);
    Housekeeping(full);
}

}  // namespace

// bench_events [report|startup|throughput|growth]... [--endpoint URL]: the sections named, or
// all of them; --endpoint measures the throughput into a running events endpoint.
int main(int argc, char** argv) {
    engine::Log::SetConsole(false);
    engine::Clock::UseSystem();
    std::vector<std::string> sections;
    std::string endpoint;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--endpoint" && i + 1 < argc)
            endpoint = argv[++i];
        else
            sections.push_back(argv[i]);
    }
    auto wanted = [&](const char* s) {
        return sections.empty() || std::find(sections.begin(), sections.end(), s) != sections.end();
    };
    testing_support::TempDir dir;
    const std::string missing = events::LocalServer::Missing();
    if (wanted("startup")) Startup(dir.path());
    if (wanted("report") || wanted("throughput")) {
        if (!missing.empty()) {
            std::printf("report and throughput skipped: %s\n", missing.c_str());
        } else {
            if (wanted("report")) ReportTimes(dir.path());
            if (wanted("throughput")) Throughput(dir.path(), endpoint);
        }
    }
    if (wanted("growth")) Growth(dir.path(), 600);
    return 0;
}
