// The shipped game's analytics end to end, through the events endpoint (nginx on the repo's
// configuration) into a real local ClickHouse: headless plays with house ads while the endpoint
// is down fill the outbox; the next launch uploads and is killed with SIGKILL after the store has
// taken a batch but before the game heard the answer; after the restart the table holds every
// event exactly once (folded with FINAL), and the report's figures equal the counts made from the
// outbox's own records. A kill during the exit's last upload loses nothing either.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/platform/HttpOutbox.h"
#include "engine/platform/HttpPost.h"
#include "game/analytics/EventPipeline.h"
#include "tests/support/EventStore.h"
#include "tests/support/ServerThread.h"
#include "tools/events/Process.h"
#include "tools/events/Report.h"

using namespace testing_support;
using json = nlohmann::json;
using Steady = std::chrono::steady_clock;

namespace {

// Between the game and the events endpoint: passes posts on (or answers 503 to each while
// `refusing`), and holds the answer to the `holdAt`-th one after the store has taken it, until
// released.
class HoldingProxy {
public:
    HoldingProxy(int upstreamPort, int holdAt, bool refusing = false)
        : upstream_("127.0.0.1", upstreamPort), holdAt_(holdAt), refusing_(refusing) {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            if (refusing_) {
                res.status = 503;
                return;
            }
            // httplib may have inflated a gzip body already; the store gets the rows either way.
            const bool gzipped = req.body.rfind("\x1f\x8b", 0) == 0;
            const std::string rows = gzipped ? engine::platform::Gunzip(req.body) : req.body;
            auto answer = upstream_.Post(req.target.c_str(), rows, "application/x-ndjson");
            std::unique_lock lock(mutex_);
            const int n = ++inserts_;
            batches_.push_back(rows);
            if (answer && n == holdAt_) {
                holding_ = true;
                cv_.notify_all();
                cv_.wait(lock, [this] { return released_; });
            }
            res.status = answer ? answer->status : 502;
            if (answer) res.set_content(answer->body, "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = testing_support::ListenOnThread(server_);
    }
    ~HoldingProxy() {
        Release();
        server_.stop();
        thread_.join();
    }
    // The same path as `upstream`, through here.
    std::string url(const std::string& upstream) const {
        return "http://127.0.0.1:" + std::to_string(port_) + upstream.substr(upstream.find('/', 7));
    }
    bool WaitHolding(double seconds) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return holding_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // Passes inserts on from now on, and holds the next one.
    void HoldNext() {
        std::lock_guard lock(mutex_);
        holdAt_ = inserts_ + 1;
        refusing_ = false;
    }
    // The sequence numbers of the held batch.
    std::vector<int64_t> HeldSeqs() {
        std::lock_guard lock(mutex_);
        std::vector<int64_t> seqs;
        std::istringstream rows(batches_.at(static_cast<size_t>(holdAt_ - 1)));
        for (std::string row; std::getline(rows, row);) seqs.push_back(json::parse(row)["seq"]);
        return seqs;
    }

private:
    httplib::Server server_;
    httplib::Client upstream_;
    std::thread thread_;
    int port_ = 0;
    int holdAt_;
    std::atomic<bool> refusing_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int inserts_ = 0;
    bool holding_ = false, released_ = false;
    std::vector<std::string> batches_;
};

int DeadPort() {
    httplib::Server probe;
    return probe.bind_to_any_port("127.0.0.1");  // closed again when `probe` goes
}

class EventStoreRunTest : public EventStoreTest {
protected:
    void SetUp() override {
        EventStoreTest::SetUp();
        if (IsSkipped()) return;
        const auto packaged = BuildDir() / "packaged";
        ASSERT_TRUE(std::filesystem::exists(packaged / "settings.json")) << "content not packed";
        // The packed settings with nothing reaching past this machine, small batches, and house
        // ads that fill at once and count down briefly, so a headless run meets many of them.
        auto doc = json::parse(ReadFile(packaged / "settings.json"));
        doc["revenue"]["configHost"] = "";
        doc["analytics"]["uploadTo"] = "events";
        doc["analytics"]["uploadBatchSize"] = 20;
        auto& house = doc["ads"]["house"];
        house["initLatency"] = 0.01;
        for (const char* f : {"rewarded", "interstitial", "appOpen", "banner", "mrec"}) {
            house[f]["latency"] = 0.01;
            house[f]["fillRate"] = 1.0;
        }
        house["rewardedSeconds"] = 0.5;
        house["interstitialSeconds"] = 0.5;
        settings_ = data_ / "settings.json";
        WriteFile(settings_, doc.dump());
    }

    pid_t StartShooter(const std::vector<std::string>& args) {
        std::vector<std::string> all = {(BuildDir() / "bin/shooter").string(),
                                        "--headless",
                                        "--log-level",
                                        "warning",
                                        "--data-dir",
                                        (data_ / "profile").string(),
                                        "--settings",
                                        settings_.string(),
                                        "--content",
                                        (BuildDir() / "packaged").string()};
        all.insert(all.end(), args.begin(), args.end());
        return events::Spawn(all, data_ / "shooter.out");
    }
    // Waits for the game with a wall-clock deadline; its exit code, or -1 when it had to be killed.
    int WaitShooter(pid_t pid, double seconds = 180) {
        const auto end = Steady::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Steady::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every record of the outbox, by sequence number.
    std::map<int64_t, json> Outbox() {
        auto outbox = engine::platform::HttpOutbox::Open(data_ / "profile/analytics.sqlite", 1u << 30);
        std::map<int64_t, json> out;
        for (const auto& r : outbox->Oldest(1u << 30)) out[r.id] = json::parse(r.body);
        return out;
    }

    // Every sequence number once in the store, the copies folded.
    void ExpectEachOnce(int64_t n) {
        EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), n);
        EXPECT_EQ(Count("SELECT uniqExact(seq) AS n FROM shooter.events"), n);
        EXPECT_EQ(Count("SELECT max(seq) AS n FROM shooter.events"), n);
    }
    // The uploader's restart, what the next launch does first: sends whatever is queued.
    void Restart(size_t batch) {
        EventPipeline::Options o;
        o.file = data_ / "profile/analytics.sqlite";
        o.form = EventPipeline::Options::Form::Events;
        o.eventsUrl = Endpoint().url();
        o.batchSize = batch;
        EventPipeline restarted(o, MakeDesktopHttpPoster());
        ASSERT_TRUE(StepUntilReal([&] { return restarted.Drained(); }, 120));
        EXPECT_EQ(restarted.Parked(), 0u);
    }
    bool OutputHas(const std::string& text) {
        return ReadFile(data_ / "shooter.out").find(text) != std::string::npos;
    }

    std::filesystem::path settings_;
};

std::filesystem::path SongTable() {
    return std::filesystem::path(SHOOTER_ASSETS_DIR) / "content/tables/songTable.txt";
}

// The report's figures, counted here from the outbox's records by the same rules.
json ExpectedFigures(const std::map<int64_t, json>& records, const std::map<int64_t, std::string>& names) {
    std::map<int64_t, std::vector<int64_t>> songs;  // started, finished, deaths, relives
    std::set<int64_t> songsPlayed;
    bool tutorialStarted = false, tutorialFinished = false;
    std::map<std::pair<std::string, std::string>, std::pair<int64_t, double>> ads;
    std::map<std::string, int64_t> milestones;
    const std::regex milestone("^Total_Ads_Revenue_00[1-5]$|^AdLTV_OneDay_Top[0-9]+Percent$");
    for (const auto& [seq, r] : records) {
        const std::string name = r["name"];
        if (r["service"] == "product" && r["kind"] == "track") {
            const json& p = r["properties"];
            tutorialStarted |= name == "nu_enter_ingame";
            tutorialFinished |= name == "enter_overpage" && p["songname"] == 1008 && p["percent"] >= 100;
            const char* play[] = {"click_ingame_taptoplay", "enter_overpage", "enter_revive", "click_revive"};
            for (int i = 0; i < 4; ++i) {
                if (name != play[i]) continue;
                auto& s = songs[p["songname"].get<int64_t>()];
                s.resize(4);
                if (i != 1 || p["percent"].get<int64_t>() >= 100) ++s[static_cast<size_t>(i)];
            }
            if (name == "click_ingame_taptoplay" && p["songname"] != 1008)
                songsPlayed.insert(p["songname"].get<int64_t>());
        }
        if (r["service"] == "event" && name == "ad_impression") {
            const time_t t = r["unixMillis"].get<int64_t>() / 1000;
            char day[16];
            std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&t));
            auto& a = ads[{day, r["params"]["ad_format"]}];
            ++a.first;
            a.second += r["params"]["value"].get<double>();
        }
        if (r["service"] == "event" && std::regex_match(name, milestone)) ++milestones[name];
    }
    json f = {{"events", records.size()},
              {"songs", json::array()},
              {"ads", json::array()},
              {"milestones", json::array()}};
    for (const auto& [song, c] : songs)
        f["songs"].push_back({{"song", song},
                              {"name", names.count(song) ? names.at(song) : ""},
                              {"started", c[0]},
                              {"finished", c[1]},
                              {"deaths", c[2]},
                              {"relives", c[3]}});
    const int64_t played = static_cast<int64_t>(songsPlayed.size());
    // One install, first launched today, taken step by step.
    const bool started = tutorialStarted, finished = started && tutorialFinished;
    f["funnel"] = {{"launched", 1},
                   {"tutorialStarted", started ? 1 : 0},
                   {"tutorialFinished", finished ? 1 : 0},
                   {"songs",
                    {finished && played >= 1 ? 1 : 0, finished && played >= 2 ? 1 : 0,
                     finished && played >= 3 ? 1 : 0}}};
    for (const auto& [key, a] : ads)
        f["ads"].push_back(
            {{"day", key.first}, {"format", key.second}, {"impressions", a.first}, {"revenue", a.second}});
    for (const auto& [name, n] : milestones)
        f["milestones"].push_back({{"name", name}, {"reached", n}, {"installs", 1}});
    return f;
}

TEST_F(EventStoreRunTest, KilledMidUploadEveryEventLandsOnceAndTheReportMatchesTheOutbox) {
    // The endpoint is down: three runs with ads (the tutorial, a play that may die, another song)
    // leave everything in the outbox.
    const std::string down = "http://127.0.0.1:" + std::to_string(DeadPort()) + "/events";
    for (std::vector<std::string> run : {std::vector<std::string>{"--autoplay"},
                                         std::vector<std::string>{"--autoplay", "0.6", "--song", "1"},
                                         std::vector<std::string>{"--autoplay", "--song", "2"}}) {
        run.insert(run.end(), {"--events-url", down});
        ASSERT_EQ(WaitShooter(StartShooter(run)), 0) << ReadFile(data_ / "shooter.out");
    }
    std::map<int64_t, json> truth = Outbox();
    ASSERT_GT(truth.size(), 100u);
    size_t impressions = 0;
    for (const auto& [seq, r] : truth) impressions += r["service"] == "event" && r["name"] == "ad_impression";
    ASSERT_GT(impressions, 0u) << "the runs met no paid ad";

    // The next launch uploads through a proxy that holds the answer to the second batch; the
    // game is killed while it waits for it, so that batch is in the store and still queued.
    HoldingProxy proxy(Endpoint().port(), 2);
    const pid_t game =
        StartShooter({"--autoplay", "--song", "2", "--events-url", proxy.url(Endpoint().url())});
    ASSERT_TRUE(proxy.WaitHolding(120)) << ReadFile(data_ / "shooter.out");
    kill(game, SIGKILL);
    int status = 0;
    waitpid(game, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    proxy.Release();
    const auto afterKill = Outbox();
    for (const auto& [seq, r] : afterKill) {
        if (truth.count(seq)) {
            EXPECT_EQ(truth.at(seq), r) << seq;
        }
        truth[seq] = r;  // the killed run's own events so far
    }
    const auto held = proxy.HeldSeqs();
    ASSERT_EQ(held.size(), 20u);
    for (int64_t seq : held)
        EXPECT_TRUE(afterKill.count(seq)) << "held batch " << seq << " should still be queued";
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), 40);

    // The uploader's restart (what the next launch does first) sends the rest, the held batch again.
    Restart(20);

    const int64_t n = static_cast<int64_t>(truth.size());
    EXPECT_EQ(truth.begin()->first, 1);
    EXPECT_EQ(truth.rbegin()->first, n);  // nothing missing in between
    EXPECT_EQ(Count("SELECT count() AS n FROM shooter.events FINAL"), n);
    EXPECT_EQ(Count("SELECT uniqExact(seq) AS n FROM shooter.events"), n);
    EXPECT_EQ(Count("SELECT uniqExact(device_id) AS n FROM shooter.events"), 1);
    for (const auto& line :
         store_->Rows("SELECT seq, service, name FROM shooter.events FINAL ORDER BY seq")) {
        json row = json::parse(line);
        const json& r = truth.at(row["seq"].get<int64_t>());
        EXPECT_EQ(row["service"], r["service"]);
        EXPECT_EQ(row["name"], r["name"]);
    }

    const auto out = data_ / "report";
    std::vector<std::string> report = {(BuildDir() / "bin/shooter-events").string(),
                                       "report",
                                       "--days",
                                       "7",
                                       "--end",
                                       "today",
                                       "--songs",
                                       SongTable().string(),
                                       "--out",
                                       out.string()};
    for (const auto& a : ReaderLogin()) report.push_back(a);
    ASSERT_EQ(RunProgram(report), 0);
    json got = json::parse(ReadFile(out / "figures.json"));
    json want = ExpectedFigures(truth, events::ReadSongNames(SongTable()));
    EXPECT_EQ(got["events"], want["events"]);
    EXPECT_EQ(got["songs"], want["songs"]);
    EXPECT_EQ(got["funnel"], want["funnel"]);
    EXPECT_EQ(got["milestones"], want["milestones"]);
    ASSERT_EQ(got["ads"].size(), want["ads"].size());
    for (size_t i = 0; i < want["ads"].size(); ++i) {
        EXPECT_EQ(got["ads"][i]["day"], want["ads"][i]["day"]);
        EXPECT_EQ(got["ads"][i]["format"], want["ads"][i]["format"]);
        EXPECT_EQ(got["ads"][i]["impressions"], want["ads"][i]["impressions"]);
        EXPECT_NEAR(got["ads"][i]["revenue"].get<double>(), want["ads"][i]["revenue"].get<double>(), 1e-9);
    }
}

}  // namespace

namespace {

// The game is killed while its exit sends the session's last events (the endpoint answered 503
// all through the play, so the whole session is queued when it ends): after the next launch every
// event is in the store once, the batch caught in flight included.
TEST_F(EventStoreRunTest, KilledDuringTheLastUploadAtExitLosesNothing) {
    HoldingProxy proxy(Endpoint().port(), 0, true);
    const pid_t game = StartShooter(
        {"--autoplay", "--song", "1", "--log-level", "info", "--events-url", proxy.url(Endpoint().url())});
    ASSERT_TRUE(WaitUntilReal([&] { return OutputHas("run: done"); }, 240))
        << ReadFile(data_ / "shooter.out");
    proxy.HoldNext();
    ASSERT_TRUE(proxy.WaitHolding(30)) << ReadFile(data_ / "shooter.out");
    kill(game, SIGKILL);
    int status = 0;
    waitpid(game, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    proxy.Release();
    const auto queued = Outbox();
    ASSERT_FALSE(queued.empty()) << "the exit had nothing left to send";
    for (int64_t seq : proxy.HeldSeqs())
        EXPECT_TRUE(queued.count(seq)) << "held batch " << seq << " still queued";
    const int64_t last = queued.rbegin()->first;

    Restart(20);
    ExpectEachOnce(last);
}

}  // namespace
