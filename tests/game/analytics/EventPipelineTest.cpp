// The durable event pipeline: records survive a SIGKILL mid-write, the uploader keeps every
// event through collector faults (500, dropped connection, stall) and sends none twice once
// acknowledged, and the queue bound evicts the oldest.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/HttpOutbox.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/FirebaseSDK.h"
#include "tests/support/Harness.h"
#include "tests/support/ServerThread.h"

using namespace testing_support;
using json = nlohmann::json;

namespace {

// A collector on 127.0.0.1 that follows a script of answers, then accepts everything.
class Collector {
public:
    enum class Fault { Error500, Drop, Stall };
    // `listen` false binds the port only, so a test can fork before any server thread exists.
    explicit Collector(std::vector<Fault> script, bool listen = true) : script_(std::move(script)) {
        server_.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            Fault f;
            bool faulty = false;
            {
                std::lock_guard lock(mutex_);
                if (next_ < script_.size()) {
                    f = script_[next_++];
                    faulty = true;
                }
            }
            if (faulty) {
                if (f == Fault::Error500) {
                    res.status = 500;
                } else if (f == Fault::Stall) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    res.status = 200;  // too late: the game has given up on this batch
                } else {
                    res.set_content_provider(100, "application/json",
                                             [](size_t, size_t, httplib::DataSink&) { return false; });
                }
                if (f != Fault::Stall) return;
                std::lock_guard lock(mutex_);
                stalled_.push_back(json::parse(req.body));
                return;
            }
            std::lock_guard lock(mutex_);
            accepted_.push_back(json::parse(req.body));
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (listen) Listen();
    }
    void Listen() {
        thread_ = testing_support::ListenOnThread(server_);
    }
    ~Collector() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
    std::vector<int64_t> AcceptedSeqs() {
        std::lock_guard lock(mutex_);
        std::vector<int64_t> seqs;
        for (const auto& b : accepted_)
            for (const auto& e : b["events"]) seqs.push_back(e["seq"].get<int64_t>());
        return seqs;
    }
    std::vector<json> AcceptedEvents() {
        std::lock_guard lock(mutex_);
        std::vector<json> out;
        for (const auto& b : accepted_)
            for (const auto& e : b["events"]) out.push_back(e["event"]);
        return out;
    }
    size_t faultsServed() {
        std::lock_guard lock(mutex_);
        return next_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Fault> script_;
    size_t next_ = 0;
    std::vector<json> accepted_, stalled_;
};

class EventPipelineTest : public EngineTest {
protected:
    EventPipeline::Options Options(const std::string& collector) {
        EventPipeline::Options o;
        o.file = data_ / "analytics.sqlite";
        o.collectorUrl = collector;
        o.batchSize = 40;
        o.timeoutSeconds = 0.5;
        o.minBackoffSeconds = 0.05;
        o.maxBackoffSeconds = 0.2;
        return o;
    }
};

TEST_F(EventPipelineTest, CollectorFaultsLoseNothingAndAcknowledgedBatchesAreNotResent) {
    using F = Collector::Fault;
    Collector collector({F::Error500, F::Drop, F::Stall, F::Error500});
    auto pipeline = std::make_unique<EventPipeline>(Options(collector.url()), MakeDesktopHttpPoster());
    for (int i = 0; i < 150; ++i) pipeline->Append(json{{"name", "e" + std::to_string(i)}}.dump());

    // Real transfers on worker threads: step frames until drained.
    ASSERT_TRUE(testing_support::StepUntilReal(
        [&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }, 120));
    EXPECT_EQ(collector.faultsServed(), 4u);
    std::vector<int64_t> expected;
    for (int64_t i = 1; i <= 150; ++i) expected.push_back(i);
    EXPECT_EQ(collector.AcceptedSeqs(), expected);
    EXPECT_EQ(collector.AcceptedEvents()[149]["name"], "e149");
    EXPECT_TRUE(log_.Contains("HTTP 500"));
}

TEST_F(EventPipelineTest, WithoutCollectorEventsStayQueuedAcrossRestarts) {
    {
        EventPipeline p(Options(""), MakeDesktopHttpPoster());
        p.Append(R"({"name":"a"})");
        StepFrames(10);
        EXPECT_EQ(p.Pending(), 1u);
    }
    EventPipeline again(Options(""), nullptr);
    EXPECT_EQ(again.Pending(), 1u);
}

TEST_F(EventPipelineTest, QueueBoundEvictsOldestAndSaysSo) {
    auto o = Options("");
    o.maxEvents = 3;
    EventPipeline p(o, nullptr);
    for (int i = 0; i < 5; ++i) p.Append(json{{"i", i}}.dump());
    EXPECT_EQ(p.Pending(), 3u);
    auto outbox = engine::platform::HttpOutbox::Open(o.file, 3);
    auto oldest = outbox->Oldest(10);
    ASSERT_EQ(oldest.size(), 3u);
    EXPECT_EQ(json::parse(oldest[0].body)["i"], 2);
    EXPECT_EQ(log_.Count("dropped the oldest 1 event(s)"), 2);
}

TEST_F(EventPipelineTest, TracksReachTheDurableQueueBeforeTheCallReturns) {
    AnalyticsServices::InstallDesktop(data_.path());
    AnalyticDataHelper::initialised = true;
    AnalyticDataHelper::Track("gain_coin", {{"way", "playSong"}, {"num", int64_t(5)}});
    auto outbox = engine::platform::HttpOutbox::Open(data_ / "analytics.sqlite", 100);
    auto records = outbox->Oldest(10);
    ASSERT_EQ(records.size(), 1u);
    auto r = json::parse(records[0].body);
    EXPECT_EQ(r["service"], "product");
    EXPECT_EQ(r["name"], "gain_coin");
    EXPECT_EQ(r["properties"]["num"], 5);
    EXPECT_EQ(r["properties"]["way"], "playSong");
    AnalyticsServices::Reset();
}

// A child process appends as fast as it can and reports each committed id through a pipe; the
// parent kills it with SIGKILL mid-stream. Every reported record must be there, whole.
TEST_F(EventPipelineTest, SigkillMidWriteLosesNoCommittedEventAndTearsNone) {
    const auto file = data_ / "killed.sqlite";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto outbox = engine::platform::HttpOutbox::Open(file, 1000000);
        std::string pad(200, 'x');
        for (int64_t i = 0;; ++i) {
            int64_t id = outbox->Append(json{{"n", i}, {"pad", pad}}.dump());
            if (write(fds[1], &id, sizeof id) != sizeof id) _exit(1);
        }
    }
    close(fds[1]);
    int64_t last = 0, id = 0;
    while (last < 300 && read(fds[0], &id, sizeof id) == sizeof id) last = id;
    kill(child, SIGKILL);
    while (read(fds[0], &id, sizeof id) == sizeof id) last = id;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto outbox = engine::platform::HttpOutbox::Open(file, 1000000);
    auto records = outbox->Oldest(1000000);
    ASSERT_GE(static_cast<int64_t>(records.size()), last);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].id, static_cast<int64_t>(i + 1));
        auto r = json::parse(records[i].body);  // throws on a torn record
        EXPECT_EQ(r["n"], static_cast<int64_t>(i));
    }
}

}  // namespace

namespace {

// The game is killed while a batch is on its way: after a restart every event reaches the
// collector, and only the batch that was in flight at the kill may arrive a second time.
TEST_F(EventPipelineTest, SigkillMidUploadLosesNothingAndResendsAtMostTheBatchInFlight) {
    const auto file = data_ / "upload.sqlite";
    constexpr int kEvents = 400;
    {
        auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
        for (int i = 0; i < kEvents; ++i) outbox->Append(json{{"n", i}}.dump());
    }
    Collector collector({}, false);
    auto options = Options(collector.url());
    options.file = file;
    options.batchSize = 20;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EventPipeline p(options, MakeDesktopHttpPoster());
        p.Append(json{{"n", kEvents}}.dump());
        for (;;) {
            p.Pump();
            usleep(1000);
        }
    }
    collector.Listen();
    testing_support::WaitUntilReal([&] { return collector.AcceptedSeqs().size() >= 100; }, 60);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const size_t beforeRestart = collector.AcceptedSeqs().size();

    EventPipeline restarted(options, MakeDesktopHttpPoster());
    testing_support::FramesUntilReal([&] { return restarted.Pending() == 0 && !restarted.Uploading(); },
                                     [&](float) { restarted.Pump(); }, 60);
    ASSERT_EQ(restarted.Pending(), 0u);

    std::map<int64_t, int> seen;
    for (int64_t s : collector.AcceptedSeqs()) ++seen[s];
    ASSERT_EQ(seen.size(), static_cast<size_t>(kEvents + 1));
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, kEvents + 1);
    size_t twice = 0;
    for (auto [seq, n] : seen) {
        EXPECT_LE(n, 2) << seq;
        if (n > 1) ++twice;
    }
    EXPECT_LE(twice, options.batchSize);
    EXPECT_GE(beforeRestart, 100u);
}

}  // namespace

namespace {

// The desktop clients as the app wires them: settings name the collector, the start-up sends its
// user properties and the replayed events, each record carrying the super properties.
TEST_F(EventPipelineTest, DesktopClientsUploadWhatTheFrontsReport) {
    Collector collector({});
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"2.0.0","packageId":"p","analytics":{"appId":"0123456789abcdef0123456789abcdef",)"
        R"("serverUrl":"http://a.example/","collectorUrl":")" +
            collector.url() + R"("}})",
        "test"));
    AnalyticsServices::InstallDesktop(data_.path());
    AnalyticDataHelper::Track(EventName::load_begin, {{"type", "json"}, {"ID", 1008}});
    engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
    engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager::FirebaseSDK>();
    StepFrames(1);
    AnalyticHelper::LogEvent("adv_show_success", AnalyticProps{{"type", AdType::FreeRevive}, {"value", 0.5}});

    auto* pipeline = AnalyticsServices::Pipeline();
    ASSERT_NE(pipeline, nullptr);
    testing_support::StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }, 60);
    ASSERT_EQ(pipeline->Pending(), 0u);
    std::vector<std::string> names;
    json load, adv;
    for (const auto& e : collector.AcceptedEvents()) {
        if (e["kind"] == "track" || e["kind"] == "user_set" || e["service"] == "event")
            names.push_back(e["name"]);
        if (e["name"] == "load_begin") load = e;
        if (e["name"] == "adv_show_success") adv = e;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ta_app_start", "user_lt", "user_ab", "user_ram",
                                               "user_bluetooth", "load_begin", "adv_show_success"}));
    EXPECT_EQ(load["properties"]["ID"], 1008);
    EXPECT_EQ(load["appId"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(load["super"]["abTest"].get<std::string>().rfind("2.0.0_", 0), 0u);
    EXPECT_TRUE(load["super"]["memoryRam"].is_number_integer());
    EXPECT_EQ(load["deviceId"], pipeline->deviceId());
    EXPECT_EQ(adv["params"]["type"], "FreeRevive");
    EXPECT_EQ(adv["params"]["value"], 0.5);
    AnalyticsServices::Reset();
}

}  // namespace
