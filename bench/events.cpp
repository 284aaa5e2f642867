// The analytics uploader against a real local ClickHouse, and the outbox while the store is down.
//   1. Throughput: events per second one client's uploader (EventPipeline: SQLite read, row
//      building, one insert at a time, removal) sustains into the store, beside the bare
//      reference: the same rows, prebuilt, posted back to back. The ratio is the uploader's cost.
//   2. Growth: the shipped game plays headless sessions with ads (autoplay at 80 %, songs 1 and 2
//      in turn, each session from launch to the main screen again) against a dead store until 10
//      minutes of game time have been played, faster than real time; the outbox's events and
//      bytes are what 10 minutes of play leave behind.
// Skips what needs a server when clickhouse-server is not installed.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/HttpOutbox.h"
#include "engine/platform/HttpPost.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/EventUploadForm.h"
#include "tests/support/Harness.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/LocalServer.h"
#include "tools/events/Process.h"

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

double PipelineRate(const std::string& url, const fs::path& file, int events, size_t batch) {
    EventPipeline::Options o;
    o.file = file;
    o.form = EventPipeline::Options::Form::ClickHouse;
    o.clickhouseUrl = url;
    o.batchSize = batch;
    o.maxEvents = static_cast<size_t>(events) + 1;
    o.hookIntoFrame = false;
    EventPipeline p(o, MakeDesktopHttpPoster());
    for (int i = 0; i < events; ++i) p.Append(Record(i));
    const auto start = Steady::now();
    while (p.Pending() > 0 || p.Uploading()) {
        p.Pump();
        if (p.consecutiveFailures() > 0) throw std::runtime_error("upload failed");
    }
    return events / Since(start);
}

double BareRate(const std::string& url, int events, size_t batch) {
    auto form = MakeClickHouseForm(url);
    std::vector<std::string> bodies;
    for (int first = 0; first < events; first += static_cast<int>(batch)) {
        std::vector<engine::platform::HttpOutbox::Record> records;
        for (int i = first; i < std::min(events, first + static_cast<int>(batch)); ++i)
            records.push_back({1000000 + i, Record(i)});
        bodies.push_back(form->Request("bare", records).body);
    }
    const std::string insert = form->Request("bare", {}).url;
    const auto start = Steady::now();
    for (auto& body : bodies) {
        engine::platform::HttpRequest req;
        req.method = "POST";
        req.url = insert;
        req.body = std::move(body);
        auto t = engine::platform::HttpTransfer::Start(std::move(req));
        t->Wait();
        if (!t->response().Ok()) throw std::runtime_error("bare insert failed: " + t->response().body);
    }
    return events / Since(start);
}

void Throughput(const fs::path& dir) {
    auto server = events::LocalServer::Start(dir / "clickhouse");
    events::ClickHouse store(server->url());
    events::ApplySchema(store);
    const int kEvents = 20000;
    std::printf("upload into ClickHouse, one client, %d events of about %zu bytes:\n", kEvents, Record(0).size());
    for (size_t batch : {100, 500}) {
        const double pipeline = PipelineRate(server->url(), dir / ("outbox" + std::to_string(batch)), kEvents, batch);
        const double bare = BareRate(server->url(), kEvents, batch);
        std::printf("  batch %4zu: uploader %8.0f events/s, bare insert %8.0f events/s, ratio %.2f\n", batch,
                    pipeline, bare, pipeline / bare);
    }
}

// Plays headless sessions against a dead store until `playSeconds` of game time are behind.
void Growth(const fs::path& dir, double playSeconds) {
    const fs::path profile = dir / "profile";
    auto doc = json::parse(testing_support::ReadFile(BuildDir() / "packaged/settings.json"));
    doc["revenue"]["configHost"] = "";
    doc["analytics"]["uploadTo"] = "clickhouse";
    // Ads load in wall time; a session compressed into a fraction of a second would find none
    // ready, where a real one, minutes long, finds them loaded.
    auto& house = doc["ads"]["house"];
    house["initLatency"] = 0.01;
    for (const char* f : {"rewarded", "interstitial", "appOpen", "banner", "mrec"}) house[f]["latency"] = 0.01;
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
        int rc = events::Run({(BuildDir() / "bin/shooter").string(), "--headless", "--autoplay", "0.8",
                              "--song", song, "--log-level", "info", "--data-dir", profile.string(), "--settings",
                              (dir / "settings.json").string(), "--content", (BuildDir() / "packaged").string(),
                              "--clickhouse", "http://127.0.0.1:9/"},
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
    std::printf("  %zu events, %.1f events per minute of play, %ju bytes on disk (%.0f bytes per event)\n", count,
                count * 60 / played, bytes, static_cast<double>(bytes) / static_cast<double>(count));
    std::printf("  so the default bound of 100000 queued events lasts about %.0f hours of play offline\n",
                100000 / (count * 3600 / played));
}

}  // namespace

int main() {
    engine::Log::SetConsole(false);
    engine::Clock::UseSystem();
    testing_support::TempDir dir;
    if (std::string why = events::LocalServer::Missing(); !why.empty()) {
        std::printf("throughput skipped: %s\n", why.c_str());
    } else {
        Throughput(dir.path());
    }
    Growth(dir.path(), 600);
    return 0;
}
