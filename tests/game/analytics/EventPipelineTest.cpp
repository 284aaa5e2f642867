// The durable event pipeline: records survive a SIGKILL mid-write, the uploader keeps every
// event through collector faults (500, dropped connection, stall) and sends none twice once
// acknowledged, and the queue bound evicts the oldest.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/HttpOutbox.h"
#include "engine/store/StoreFaults.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/analytics/EventPipeline.h"
#include "game/analytics/EventUploadForm.h"
#include "game/analytics/FirebaseSDK.h"
#include "tests/support/Harness.h"
#include "tests/support/ServerThread.h"
#include "tests/support/StoreFiles.h"
#include "tests/support/TestCertificate.h"

using namespace testing_support;
using json = nlohmann::json;

namespace {

// A collector on 127.0.0.1 that follows a script of answers, then accepts everything.
class Collector {
public:
    // Hang answers nothing until the collector goes; Reject401 refuses a batch; a batch that
    // starts with `refuseFirst`'s sequence number is refused with 401 as often as it says.
    enum class Fault { Accept, Error500, Drop, Stall, Hang, Reject400, Reject401 };
    // `listen` false binds the port only, so a test can fork before any server thread exists.
    explicit Collector(std::vector<Fault> script, bool listen = true) : script_(std::move(script)) {
        server_.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            Fault f;
            bool faulty = false;
            {
                std::lock_guard lock(mutex_);
                const auto batch = json::parse(req.body);
                if (refusals_ > 0 && !batch["events"].empty() && batch["events"][0]["seq"] == refuseSeq_) {
                    --refusals_;
                    f = Fault::Reject401;
                    faulty = true;
                } else if (next_ < script_.size()) {
                    f = script_[next_++];
                    faulty = true;
                }
            }
            if (faulty && f != Fault::Accept) {
                if (f == Fault::Error500) {
                    res.status = 500;
                } else if (f == Fault::Reject400) {
                    res.status = 400;
                    res.set_content("unknown event shape\nmore detail", "text/plain");
                } else if (f == Fault::Reject401) {
                    res.status = 401;
                    res.set_content("no such login", "text/plain");
                } else if (f == Fault::Stall) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    res.status = 200;  // too late: the game has given up on this batch
                } else if (f == Fault::Hang) {
                    std::unique_lock lock(mutex_);
                    hung_.wait(lock, [this] { return closing_; });
                    return;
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
    void Listen() { thread_ = testing_support::ListenOnThread(server_); }
    ~Collector() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        hung_.notify_all();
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
    void RefuseFirst(int64_t seq, int times) {
        std::lock_guard lock(mutex_);
        refuseSeq_ = seq;
        refusals_ = times;
    }
    int refusalsLeft() {
        std::lock_guard lock(mutex_);
        return refusals_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Fault> script_;
    size_t next_ = 0;
    int64_t refuseSeq_ = 0;
    int refusals_ = 0;
    bool closing_ = false;
    std::condition_variable hung_;
    std::vector<json> accepted_, stalled_;
};

class EventPipelineTest : public EngineTest {
protected:
    // These tests talk to real servers: the uploader's back-off runs on the real wall clock.
    void SetUp() override {
        EngineTest::SetUp();
        // Has to follow the base SetUp, so that the real clock is the one left in place.
        engine::Clock::UseSystem();
    }
    // Short times keep the tests quick: retries wait between 0.05 and 0.2 s, and the 0.5 s timeout
    // is below the collector's stall. With batches of 40, 150 events travel as 40, 40, 40 and 30.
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
    // The first batch, 1 to 40, meets all four faults, since the queue does not move past a batch
    // that is neither acknowledged nor refused. The fifth attempt is accepted.
    Collector collector({F::Error500, F::Drop, F::Stall, F::Error500});
    auto pipeline = std::make_unique<EventPipeline>(Options(collector.url()), MakeDesktopHttpPoster());
    // Sequence numbers start at 1 and names at 0, so event e149 is number 150 and sits at index
    // 149.
    for (int i = 0; i < 150; ++i) pipeline->Append(json{{"name", "e" + std::to_string(i)}}.dump());

    // Real transfers on worker threads: step frames until drained.
    ASSERT_TRUE(StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }));
    EXPECT_EQ(collector.faultsServed(), 4u);
    std::vector<int64_t> expected;
    for (int64_t i = 1; i <= 150; ++i) expected.push_back(i);
    // Comparing the whole list catches a lost event, a repeated one and a wrong order in one
    // check.
    EXPECT_EQ(collector.AcceptedSeqs(), expected);
    EXPECT_EQ(collector.AcceptedEvents()[149]["name"], "e149");
    EXPECT_TRUE(log_.Contains("HTTP 500"));
}

TEST_F(EventPipelineTest, WithoutCollectorEventsStayQueuedAcrossRestarts) {
    {
        // The block ends the first pipeline before a second one opens the same file, which is what
        // a restart looks like.
        EventPipeline p(Options(""), MakeDesktopHttpPoster());
        p.Append(R"({"name":"a"})");
        // Ten frames give the pipeline the chance to send or drop the event; with no collector
        // address it must do neither.
        StepFrames(10);
        EXPECT_EQ(p.Pending(), 1u);
    }
    // With no collector address nothing is sent, so no poster is needed to read the queue.
    EventPipeline again(Options(""), nullptr);
    EXPECT_EQ(again.Pending(), 1u);
}

// The bound is kept by the outbox's own thread: the oldest go, and the frame says how many.
TEST_F(EventPipelineTest, QueueBoundTrimsTheOldestAndSaysSo) {
    auto o = Options("");
    o.maxEvents = 3;
    EventPipeline p(o, nullptr);
    for (int i = 0; i < 5; ++i) p.Append(json{{"i", i}}.dump());
    ASSERT_TRUE(WaitUntilReal([&] {
        p.Pump();
        return log_.Contains("analytics queue full (3): dropped the oldest");
    }));
    ASSERT_TRUE(WaitUntilReal([&] {
        p.Pump();
        return p.Pending() == 3;
    }));
    auto outbox = engine::platform::HttpOutbox::Open(o.file, 3);
    auto oldest = outbox->Oldest(10);
    ASSERT_EQ(oldest.size(), 3u);
    EXPECT_EQ(json::parse(oldest[0].body)["i"], 2);
    EXPECT_EQ(outbox->CountExactly(), 3u);
}

TEST_F(EventPipelineTest, TracksReachTheDurableQueueBeforeTheCallReturns) {
    AnalyticsServices::InstallDesktop(data_.path());
    // Set by hand so that Track sends at once without a helper starting up; its user properties
    // would otherwise be queued too, and the single record expected below would not hold.
    AnalyticDataHelper::initialised = true;
    AnalyticDataHelper::Track("gain_coin", {{"way", "playSong"}, {"num", int64_t(5)}});
    // A second handle on the same file sees only what has been committed, and no frame has run
    // since Track, so the write must have happened inside the call.
    auto outbox = engine::platform::HttpOutbox::Open(data_ / "analytics.sqlite", 100);
    auto records = outbox->Oldest(10);
    ASSERT_EQ(records.size(), 1u);
    auto r = json::parse(records[0].body);
    EXPECT_EQ(r["service"], "product");
    EXPECT_EQ(r["name"], "gain_coin");
    EXPECT_EQ(r["properties"]["num"], 5);
    EXPECT_EQ(r["properties"]["way"], "playSong");
    // The installed services are shared by the whole process, so the test removes them itself.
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
    // The child does not leave this block: it loops until it is killed, or ends through _exit.
    // Returning would run the rest of the test a second time.
    if (child == 0) {
        close(fds[0]);
        auto outbox = engine::platform::HttpOutbox::Open(file, 1000000);
        std::string pad(200, 'x');
        for (int64_t i = 0;; ++i) {
            // The id is written to the pipe after Append has returned, so an id the parent reads
            // belongs to a record the child saw committed.
            int64_t id = outbox->Append(json{{"n", i}, {"pad", pad}}.dump());
            if (write(fds[1], &id, sizeof id) != sizeof id) _exit(1);
        }
    }
    // The parent gives up its own write end. Otherwise the drain after the kill would not reach
    // the end of the pipe and would block.
    close(fds[1]);
    // An id is 8 bytes, small enough for the pipe to pass it whole, so a read does not return half
    // of one. Waiting for 300 ids makes sure the kill lands in a running stream of writes.
    int64_t last = 0, id = 0;
    while (last < 300 && read(fds[0], &id, sizeof id) == sizeof id) last = id;
    // The pipe may still hold ids reported before the child died, and the loop below drains them
    // so that last is the final committed id reported.
    kill(child, SIGKILL);
    while (read(fds[0], &id, sizeof id) == sizeof id) last = id;
    close(fds[0]);
    int status = 0;
    // Waits until the child is really gone before the file is opened, and yields the status that
    // tells a kill from an exit through _exit(1).
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto outbox = engine::platform::HttpOutbox::Open(file, 1000000);
    auto records = outbox->Oldest(1000000);
    // There may be more records than reported ids, as the child can die between the commit and the
    // write to the pipe: with last at 300, a 301st record is fine but 299 is a loss.
    ASSERT_GE(static_cast<int64_t>(records.size()), last);
    for (size_t i = 0; i < records.size(); ++i) {
        // Ids run from 1 without a gap, so the record at index i has id i + 1 and n equal to i.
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
        // Filled and closed before the fork, because an open SQLite connection must not be carried
        // into a child process.
        auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
        for (int i = 0; i < kEvents; ++i) outbox->Append(json{{"n", i}}.dump());
    }
    // Binds its port without starting a thread, since a fork copies just the calling thread and
    // could leave a lock held by another. The empty script accepts all batches.
    Collector collector({}, false);
    auto options = Options(collector.url());
    options.file = file;
    options.batchSize = 20;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EventPipeline p(options, MakeDesktopHttpPoster());
        // A 401st event, appended by the child, so the restarted pipeline must also deliver what
        // the killed process had queued itself.
        p.Append(json{{"n", kEvents}}.dump());
        // There is no frame loop in the child, so it pumps the uploader by hand about once a
        // millisecond until it is killed.
        for (;;) {
            p.Pump();
            usleep(1000);
        }
    }
    collector.Listen();
    // A hundred accepted events are five batches of 20, which leaves about three quarters of the
    // queue for after the restart.
    testing_support::WaitUntilReal([&] { return collector.AcceptedSeqs().size() >= 100; }, 60);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const size_t beforeRestart = collector.AcceptedSeqs().size();

    // Opens the file the killed child left behind and carries on from what is still queued there.
    EventPipeline restarted(options, MakeDesktopHttpPoster());
    testing_support::FramesUntilReal([&] { return restarted.Pending() == 0 && !restarted.Uploading(); },
                                     [&](float) { restarted.Pump(); }, 60);
    ASSERT_EQ(restarted.Pending(), 0u);

    // Counts how often each sequence number arrived. With 401 distinct numbers, the lowest 1 and
    // the highest 401, there can be no gap.
    std::map<int64_t, int> seen;
    for (int64_t s : collector.AcceptedSeqs()) ++seen[s];
    ASSERT_EQ(seen.size(), static_cast<size_t>(kEvents + 1));
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, kEvents + 1);
    size_t twice = 0;
    for (auto [seq, n] : seen) {
        // One kill leaves one batch in doubt: the collector may have taken it before the child
        // could record the acknowledgement. Its events may arrive twice but not three times, and
        // there are at most 20 of them.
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
    // The settings must be current before InstallDesktop, which takes the collector address from
    // them.
    engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
        R"({"appVersion":"2.0.0","packageId":"p","analytics":{"appId":"0123456789abcdef0123456789abcdef",)"
        R"("serverUrl":"http://a.example/","collectorUrl":")" +
            collector.url() + R"("}})",
        "test"));
    AnalyticsServices::InstallDesktop(data_.path());
    // Tracked before the helper exists, so it is buffered and must come out after the start-up's
    // user properties.
    AnalyticDataHelper::Track(EventName::load_begin, {{"type", "json"}, {"ID", 1008}});
    engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
    engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager::FirebaseSDK>();
    StepFrames(1);
    AnalyticHelper::LogEvent("adv_show_success", AnalyticProps{{"type", AdType::FreeRevive}, {"value", 0.5}});

    // The services own this pipeline, so the pointer is good only until Reset at the end of the
    // test.
    auto* pipeline = AnalyticsServices::Pipeline();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }));
    std::vector<std::string> names;
    json load, adv;
    for (const auto& e : collector.AcceptedEvents()) {
        // Product records are picked by kind and event-service records by service; super-property
        // calls match neither and stay out of the list.
        if (e["kind"] == "track" || e["kind"] == "user_set" || e["service"] == "event")
            names.push_back(e["name"]);
        if (e["name"] == "load_begin") load = e;
        if (e["name"] == "adv_show_success") adv = e;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ta_app_start", "user_lt", "user_ab", "user_ram",
                                               "user_bluetooth", "load_begin", "adv_show_success"}));
    EXPECT_EQ(load["properties"]["ID"], 1008);
    EXPECT_EQ(load["appId"], "0123456789abcdef0123456789abcdef");
    // Finding the text at position 0 is a starts-with test: the version is fixed, while the group
    // after the underscore may vary.
    EXPECT_EQ(load["super"]["abTest"].get<std::string>().rfind("2.0.0_", 0), 0u);
    EXPECT_TRUE(load["super"]["memoryRam"].is_number_integer());
    EXPECT_EQ(load["deviceId"], pipeline->deviceId());
    EXPECT_EQ(adv["params"]["type"], "FreeRevive");
    EXPECT_EQ(adv["params"]["value"], 0.5);
    AnalyticsServices::Reset();
}

}  // namespace

namespace {

// A batch the collector refuses for good is parked with a log line naming what and why, and the
// batches behind it go on; queued again, it reaches the collector under its old sequence numbers.
TEST_F(EventPipelineTest, RefusedBatchIsParkedAndTheQueueGoesOn) {
    Collector collector({Collector::Fault::Reject400});
    auto pipeline = std::make_unique<EventPipeline>(Options(collector.url()), MakeDesktopHttpPoster());
    for (int i = 0; i < 100; ++i) pipeline->Append(json{{"name", "e" + std::to_string(i)}}.dump());
    ASSERT_TRUE(StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }));
    EXPECT_EQ(pipeline->Parked(), 40u);
    EXPECT_EQ(collector.AcceptedSeqs().size(), 60u);
    EXPECT_EQ(collector.AcceptedSeqs().front(), 41);
    EXPECT_TRUE(log_.Contains(
        "analytics upload refused (HTTP 400: unknown event shape); parked 40 event(s), seq 1-40"));
    EXPECT_EQ(pipeline->consecutiveFailures(), 0);

    pipeline.reset();
    {
        auto outbox = engine::platform::HttpOutbox::Open(data_ / "analytics.sqlite", 100000);
        auto parked = outbox->Parked(100);
        ASSERT_EQ(parked.size(), 40u);
        EXPECT_EQ(parked[0].id, 1);
        EXPECT_EQ(json::parse(parked[0].body)["name"], "e0");
        EXPECT_EQ(parked[0].reason, "HTTP 400: unknown event shape");
        EXPECT_EQ(outbox->Unpark(), 40u);
        EXPECT_EQ(outbox->ParkedCount(), 0u);
    }
    pipeline = std::make_unique<EventPipeline>(Options(collector.url()), MakeDesktopHttpPoster());
    ASSERT_TRUE(StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }));
    auto seqs = collector.AcceptedSeqs();
    ASSERT_EQ(seqs.size(), 100u);
    EXPECT_EQ(std::vector<int64_t>(seqs.begin() + 60, seqs.begin() + 63), (std::vector<int64_t>{1, 2, 3}));
}

class Answer final : public IHttpCall {
public:
    Answer(long status, std::string body, std::string error = "", std::string codeField = "")
        : status_(status), body_(std::move(body)), error_(std::move(error)), code_(std::move(codeField)) {}
    bool done() const override { return true; }
    long status() const override { return status_; }
    const std::string& body() const override { return body_; }
    const std::string& error() const override { return error_; }
    std::string header(const std::string& name) const override {
        return name == "X-ClickHouse-Exception-Code" ? code_ : "";
    }

private:
    long status_;
    std::string body_, error_, code_;
};

// What each answer means for the batch: only a refusal that sending again cannot mend parks it.
TEST(EventUploadFormTest, AnswersDecideBetweenDoneRetryAndPark) {
    using V = EventUploadForm::Verdict;
    struct Case {
        long status;
        const char* body;
        const char* error;
        V collector, events;
        const char* codeField = "";  // the store's X-ClickHouse-Exception-Code
    } cases[] = {
        {200, "{}", "", V::Accepted, V::Accepted},
        {204, "", "", V::Accepted, V::Accepted},
        {0, "", "Couldn't connect to server", V::Retry, V::Retry},
        {400, "bad", "", V::Rejected, V::Rejected},
        {401, "", "", V::Rejected, V::Rejected},
        {404, "Code: 60, e.displayText() = DB::Exception: Table shooter.events doesn't exist.", "",
         V::Rejected, V::Rejected},
        {413, "", "", V::Rejected, V::Rejected},
        {408, "", "", V::Retry, V::Retry},
        {429, "", "", V::Retry, V::Retry},
        {503, "", "", V::Retry, V::Retry},
        // The event store behind the endpoint answers rows that do not fit the table with a 500.
        {500,
         "Code: 117, e.displayText() = DB::Exception: Unknown field found while parsing JSONEachRow format: "
         "x",
         "", V::Retry, V::Rejected},
        {500, "Code: 27, e.displayText() = DB::Exception: Cannot parse input", "", V::Retry, V::Rejected},
        {500, "Code: 252, e.displayText() = DB::Exception: Too many parts", "", V::Retry, V::Retry},
        {500, "Code: 241, e.displayText() = DB::Exception: Memory limit exceeded", "", V::Retry, V::Retry},
        // Later servers write "Code: N." and name the code in a field, which goes first.
        {500, "Code: 117. DB::Exception: Unknown field found", "", V::Retry, V::Rejected},
        {500, "DB::Exception: Cannot parse input", "", V::Retry, V::Rejected, "27"},
        {500, "Code: 27. DB::Exception: Cannot parse input", "", V::Retry, V::Retry, "252"},
        // Only the store's own head counts: a page that quotes a code, or a longer number, does not.
        {502, "<html><body>upstream said Code: 117, e.displayText()</body></html>", "", V::Retry, V::Retry},
        {500, "Code: 1170, e.displayText() = DB::Exception: x", "", V::Retry, V::Retry},
    };
    auto collector = MakeCollectorForm("http://127.0.0.1:1/collect");
    auto events = MakeEventsForm("http://127.0.0.1:1/events");
    for (const auto& c : cases) {
        Answer a(c.status, c.body, c.error, c.codeField);
        EXPECT_EQ(collector->Judge(a), c.collector) << c.status << " " << c.body;
        EXPECT_EQ(events->Judge(a), c.events) << c.status << " " << c.body;
    }
}

// One row per event, keyed by the outbox's device id and the record's queue id, the time in
// seconds and milliseconds, the build, platform and session, the event's own values as JSON text.
TEST(EventUploadFormTest, EventRowsCarryKeyTimeBuildAndParameters) {
    using Record = engine::platform::HttpOutbox::Record;
    auto row = [](int64_t id, const json& record) {
        return json::parse(EventRow("dev1", Record{id, record.dump()}));
    };
    json track = row(7, {{"service", "product"},
                         {"kind", "track"},
                         {"name", "enter_overpage"},
                         {"unixMillis", 1700000000123},
                         {"deviceId", "other"},
                         {"appVersion", "1.2.0"},
                         {"platform", "linux"},
                         {"session", 4},
                         {"properties", {{"songname", 2}, {"percent", 100}}},
                         {"super", {{"lt", 3}}}});
    EXPECT_EQ(track["app_version"], "1.2.0");
    EXPECT_EQ(track["platform"], "linux");
    EXPECT_EQ(track["session"], 4);
    EXPECT_EQ(track["device_id"], "dev1");
    EXPECT_EQ(track["seq"], 7);
    EXPECT_EQ(track["service"], "product");
    EXPECT_EQ(track["kind"], "track");
    EXPECT_EQ(track["name"], "enter_overpage");
    EXPECT_EQ(track["time"], 1700000000);
    EXPECT_EQ(track["unix_millis"], 1700000000123);
    EXPECT_EQ(json::parse(track["params"].get<std::string>()), (json{{"songname", 2}, {"percent", 100}}));
    EXPECT_EQ(json::parse(track["super"].get<std::string>()), (json{{"lt", 3}}));

    // A record queued by a build before the columns existed leaves them empty.
    json revenue = row(8, {{"service", "attribution"},
                           {"kind", "ad_revenue"},
                           {"name", "mediation_sdk"},
                           {"unixMillis", 1},
                           {"revenue", 0.004},
                           {"currency", "USD"}});
    EXPECT_EQ(json::parse(revenue["params"].get<std::string>()),
              (json{{"revenue", 0.004}, {"currency", "USD"}}));
    EXPECT_EQ(revenue["app_version"], "");
    EXPECT_EQ(revenue["session"], 0);

    json event = row(9, {{"service", "event"}, {"name", "ad_impression"}, {"params", {{"value", 0.5}}}});
    EXPECT_EQ(json::parse(event["params"].get<std::string>()), (json{{"value", 0.5}}));

    json torn = json::parse(EventRow("dev1", Record{10, "not json"}));
    EXPECT_EQ(torn["seq"], 10);
    EXPECT_EQ(torn["params"], "not json");
}

// The collector's HTTPS client trusts what the settings name beside the system's store, as the
// revenue fetch does; without it a self-signed collector is refused and nothing is lost.
TEST_F(EventPipelineTest, HttpsCollectorTrustsTheConfiguredCaFile) {
    // Written before the server is built, because its constructor loads both files.
    MakeLocalhostCertificate(data_ / "cert.pem", data_ / "key.pem");
    httplib::SSLServer server((data_ / "cert.pem").c_str(), (data_ / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the server's thread adds to it while the test thread reads it.
    std::atomic<int> accepted{0};
    server.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        accepted += static_cast<int>(json::parse(req.body)["events"].size());
        res.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t = testing_support::ListenOnThread(server);
    // Replaces the current settings as a whole. A change takes effect with the next
    // InstallDesktop, so the two are called in pairs below.
    auto settings = [&](const std::string& caFile) {
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            R"({"appVersion":"1","packageId":"p","analytics":{"uploadTo":"collector","collectorUrl":"https://127.0.0.1:)" +
                std::to_string(port) + R"(/collect","caFile":")" + caFile + R"("}})",
            "test"));
    };

    settings("");
    AnalyticsServices::InstallDesktop(data_.path());
    AnalyticsServices::Pipeline()->Append(R"({"name":"a"})");
    // A failed certificate check counts as a failed upload and not as a refusal, so the event
    // stays pending and is not parked.
    EXPECT_TRUE(StepUntilReal([&] { return log_.Contains("analytics upload failed"); }));
    EXPECT_EQ(AnalyticsServices::Pipeline()->Pending(), 1u);
    EXPECT_EQ(AnalyticsServices::Pipeline()->Parked(), 0u);

    // The certificate is self-signed, so it serves as its own CA file.
    settings((data_ / "cert.pem").string());
    // Installing again builds a new pipeline over the same file, so the event queued before is the
    // one sent now. Pointers to the earlier pipeline are no longer good, hence the fresh lookup
    // below.
    AnalyticsServices::InstallDesktop(data_.path());
    auto* pipeline = AnalyticsServices::Pipeline();
    EXPECT_TRUE(StepUntilReal([&] { return pipeline->Pending() == 0 && !pipeline->Uploading(); }));
    // Exactly one: the refused attempts did not get as far as the handler.
    EXPECT_EQ(accepted.load(), 1);
    // The uploader goes first so that it no longer uses the server, then the server stops, which
    // ends the thread joined last.
    AnalyticsServices::Reset();
    server.stop();
    t.join();
}

}  // namespace

namespace {

std::vector<int64_t> Seqs(int64_t first, int64_t last) {
    std::vector<int64_t> out;
    for (int64_t i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// A refused batch is the game's to send again: offered after the wait in wall time, it goes
// once the receiver takes it, with a line that says so; refused again, it waits another turn.
TEST_F(EventPipelineTest, ParkedBatchesAreOfferedAgainUntilTheReceiverTakesThem) {
    Collector collector({});
    collector.RefuseFirst(1, 2);  // the batch of seq 1-40: at once and at its first offer
    auto o = Options(collector.url());
    o.parkedRetrySeconds = 0.3;
    auto pipeline = std::make_unique<EventPipeline>(o, MakeDesktopHttpPoster());
    for (int i = 0; i < 100; ++i) pipeline->Append(json{{"name", "e" + std::to_string(i)}}.dump());
    ASSERT_TRUE(StepUntilReal([&] { return pipeline->Parked() == 0 && pipeline->Drained(); }));
    EXPECT_EQ(collector.refusalsLeft(), 0);
    EXPECT_TRUE(
        log_.Contains("parked 40 event(s), seq 1-40, and went on with the queue (offered again in 1 s"));
    EXPECT_TRUE(log_.Contains(
        "analytics parked events still refused (HTTP 401: no such login); 40 parked event(s) kept"));
    EXPECT_TRUE(log_.Contains("analytics delivered 40 parked event(s), seq 1-40, refused since "));
    // Each once, under its own sequence number; the parked batch after the queue went on.
    auto seqs = collector.AcceptedSeqs();
    ASSERT_EQ(seqs.size(), 100u);
    EXPECT_EQ(std::set<int64_t>(seqs.begin(), seqs.end()).size(), 100u);
    EXPECT_EQ(*std::max_element(seqs.begin(), seqs.end()), 100);
    EXPECT_NE(seqs.front(), 1);
}

// A launch offers what earlier runs parked before anything else, whatever the wait; what was
// parked longer than the bound is dropped with a line, not sent.
TEST_F(EventPipelineTest, EachLaunchOffersTheParkedBatchesAndDropsThoseParkedTooLong) {
    const int64_t now = engine::Clock::UnixMillis();
    {
        auto outbox = engine::platform::HttpOutbox::Open(data_ / "analytics.sqlite", 1000);
        for (int i = 0; i < 5; ++i) outbox->Append(json{{"n", i}}.dump());
        outbox->Park({1, 2}, "HTTP 404: Not Found", now - int64_t{40} * 86400 * 1000);
        outbox->Park({3, 4}, "HTTP 401: no such login", now - 3600 * 1000);
    }
    Collector collector({});
    auto o = Options(collector.url());
    o.parkedRetrySeconds = 3600;
    EventPipeline pipeline(o, MakeDesktopHttpPoster());
    ASSERT_TRUE(StepUntilReal([&] { return pipeline.Drained() && pipeline.Parked() == 0; }));
    EXPECT_EQ(collector.AcceptedSeqs(), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_TRUE(log_.Contains(
        "analytics dropped 2 parked event(s) refused for more than 30 days (seq 1-2, HTTP 404"));
    EXPECT_TRUE(log_.Contains("analytics delivered 2 parked event(s), seq 3-4"));
}

// At exit the session's last events go, within the time given; a batch taken is removed even
// when its answer came back after the last frame, so the next launch does not send it again.
TEST_F(EventPipelineTest, ExitSendsTheLastEventsAndATakenBatchIsNotSentAgain) {
    Collector collector({});
    auto o = Options(collector.url());
    o.minBackoffSeconds = 60;  // a failure now would wait past any exit
    {
        EventPipeline p(o, MakeDesktopHttpPoster());
        for (int i = 0; i < 70; ++i) p.Append(json{{"n", i}}.dump());
        EXPECT_TRUE(p.Flush(10));
    }
    EventPipeline next(o, MakeDesktopHttpPoster());
    next.Append(json{{"n", 70}}.dump());
    ASSERT_TRUE(StepUntilReal([&] { return next.Drained(); }));
    EXPECT_EQ(collector.AcceptedSeqs(), Seqs(1, 71));
}

// A receiver that does not answer in time does not hold the exit: the events stay queued for
// the next launch and the log says so.
TEST_F(EventPipelineTest, ExitUploadIsCutShortByItsTimeAndKeepsTheEvents) {
    Collector collector({Collector::Fault::Hang});
    auto o = Options(collector.url());
    o.timeoutSeconds = 30;
    EventPipeline p(o, MakeDesktopHttpPoster());
    for (int i = 0; i < 10; ++i) p.Append(json{{"n", i}}.dump());
    EXPECT_FALSE(p.Flush(0.2));
    EXPECT_EQ(p.Pending(), 10u);
    EXPECT_TRUE(
        log_.Contains("analytics: the last upload did not finish within 200 ms; 10 event(s) stay queued"));
}

class FullDiskPipeline : public EventPipelineTest {
protected:
    void SetUp() override {
        EventPipelineTest::SetUp();
        engine::store_faults::SetWriteHook([this](const engine::store_faults::Write& w) {
            return full_ && w.file.find("analytics.sqlite") != std::string_view::npos
                       ? engine::store_faults::Verdict::DiskFull
                       : engine::store_faults::Verdict::Proceed;
        });
    }
    void TearDown() override {
        engine::store_faults::SetWriteHook(nullptr);
        EventPipelineTest::TearDown();
    }
    std::atomic<bool> full_{false};
};

// Events the disk refuses wait in memory, in order, tried again every second; once the disk
// takes them they are queued and sent like the rest, and a run that ends first says how many
// were lost.
TEST_F(FullDiskPipeline, RefusedEventsWaitInMemoryAndAreSavedInOrder) {
    Collector collector({});
    {
        EventPipeline p(Options(collector.url()), MakeDesktopHttpPoster());
        p.Append(json{{"n", 0}}.dump());
        full_ = true;
        for (int i = 1; i < 13; ++i) p.Append(json{{"n", i}}.dump());
        EXPECT_EQ(p.Unsaved(), 12u);
        EXPECT_TRUE(log_.Contains("analytics queue: the disk refused an event"));
        StepFrames(5);
        EXPECT_EQ(p.Unsaved(), 12u);
        full_ = false;
        ASSERT_TRUE(StepUntilReal([&] { return p.Drained(); }));
        EXPECT_TRUE(log_.Contains("analytics queue: the disk took the 12 event(s) kept in memory"));
        std::vector<int64_t> ns;
        for (const auto& e : collector.AcceptedEvents()) ns.push_back(e["n"].get<int64_t>());
        EXPECT_EQ(ns, Seqs(0, 12));
        full_ = true;
        p.Append(json{{"n", 13}}.dump());
    }
    EXPECT_TRUE(
        log_.Contains("analytics queue: 1 event(s) could not be saved and are lost: the disk refused them"));
}

// A batch taken while the disk refuses its removal stays in the file, but this run never sends
// it again; it is removed once the disk takes writes again.
TEST_F(FullDiskPipeline, ATakenBatchIsNotSentAgainWhileItsRemovalWaitsForTheDisk) {
    Collector collector({});
    auto o = Options(collector.url());
    EventPipeline p(o, MakeDesktopHttpPoster());
    for (int i = 0; i < 40; ++i) p.Append(json{{"n", i}}.dump());
    full_ = true;
    ASSERT_TRUE(StepUntilReal([&] { return collector.AcceptedSeqs().size() == 40 && !p.Uploading(); }));
    EXPECT_TRUE(p.Drained());
    StepFrames(30);
    EXPECT_EQ(collector.AcceptedSeqs().size(), 40u);
    full_ = false;
    ASSERT_TRUE(StepUntilReal([&] { return p.Pending() == 0; }));
    EXPECT_EQ(engine::platform::HttpOutbox::Open(data_ / "analytics.sqlite", 1000)->CountExactly(), 0u);
    EXPECT_EQ(collector.AcceptedSeqs(), Seqs(1, 40));
}

// A long queue costs start-up nothing: the trims past the bound run on the outbox's own thread
// in small steps while events are still appended, and the drained file gives its space back.
TEST_F(EventPipelineTest, TrimsRunBesideTheGameAndTheDrainedFileShrinks) {
    const auto file = data_ / "analytics.sqlite";
    {
        auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
        for (int i = 0; i < 20000; ++i) outbox->Append(json{{"n", i}, {"pad", std::string(300, 'x')}}.dump());
    }
    auto bytes = [&] {
        std::error_code ec;
        const auto wal = std::filesystem::file_size(file.string() + "-wal", ec);
        return std::filesystem::file_size(file) + (ec ? 0 : wal);
    };
    const auto fullBytes = bytes();
    Collector collector({});
    auto o = Options(collector.url());
    o.maxEvents = 1000;
    o.batchSize = 500;
    EventPipeline p(o, MakeDesktopHttpPoster());
    p.Append(json{{"n", 20000}}.dump());  // while the trim is under way
    ASSERT_TRUE(StepUntilReal([&] { return p.Drained(); }));
    const auto seqs = collector.AcceptedSeqs();
    ASSERT_EQ(seqs.size(), 1000u);
    EXPECT_EQ(seqs.back(), 20001);
    EXPECT_EQ(seqs.front(), 19002);
    ASSERT_TRUE(StepUntilReal(
        [&] { return log_.Contains("analytics queue full (1000): dropped the oldest 19001"); }));
    EXPECT_EQ(log_.Count("analytics queue full (1000): dropped the oldest"), 1)
        << "one line for the whole trim";
    ASSERT_TRUE(p.WaitHousekeeping(30));
    EXPECT_LT(bytes(), fullBytes / 10) << "the drained file kept its pages";
}

}  // namespace

namespace {

// Damage the quick look at start-up cannot see is found by the outbox's own check soon after:
// the file is set aside (kept, dated), what can still be read moves to a new queue, and the game
// goes on appending and sending.
TEST_F(EventPipelineTest, DamageFoundAfterStartMovesTheQueueToANewFile) {
    const auto file = data_ / "analytics.sqlite";
    {
        auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
        for (int i = 0; i < 3000; ++i) outbox->Append(json{{"n", i}, {"pad", std::string(200, 'x')}}.dump());
    }
    const auto pages = static_cast<int>(std::filesystem::file_size(file) / 4096);
    testing_support::DamagePage(file, pages - 2);
    EventPipeline p(Options(""), nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return log_.Contains("was found damaged"); }));
    EXPECT_TRUE(log_.Contains("readable event(s) move to a new queue"));
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(data_.path()))
        aside = aside || e.path().filename().string().rfind("analytics.sqlite.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
    EXPECT_GT(p.Pending(), 1000u);
    EXPECT_LT(p.Pending(), 3000u);
    p.Append(json{{"n", "after"}}.dump());
    auto outbox = engine::platform::HttpOutbox::Open(file, 100000);
    EXPECT_EQ(outbox->CountExactly(), p.Pending());
}

}  // namespace

namespace {

// An install's queue as the build before the events endpoint left it (its tables, no space
// given back, records without build or session, a batch parked by a ClickHouse refusal): the
// new build sends all of it, the parked batch too, under the same device and sequence numbers.
TEST_F(EventPipelineTest, AQueueLeftByThePreviousBuildIsDelivered) {
    std::string sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL);"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE parked(id INTEGER PRIMARY KEY, body TEXT NOT NULL, reason TEXT NOT NULL, "
        "parked_at INTEGER NOT NULL);"
        "INSERT INTO meta VALUES('device_id', '0123456789abcdef0123456789abcdef');";
    for (int i = 1; i <= 30; ++i)
        sql +=
            "INSERT INTO outbox(body) "
            "VALUES('{\"service\":\"product\",\"kind\":\"track\",\"name\":\"gain_coin\","
            "\"unixMillis\":1700000000000,\"deviceId\":\"0123456789abcdef0123456789abcdef\",\"properties\":"
            "{\"num\":" +
            std::to_string(i) + "}}');";
    sql +=
        "INSERT INTO parked SELECT id, body, 'HTTP 500: Code: 16, No such column', 1700000000000 FROM outbox "
        "WHERE id <= 10; DELETE FROM outbox WHERE id <= 10;";
    testing_support::ExecSql(data_ / "analytics.sqlite", sql);

    Collector collector({});
    auto o = Options(collector.url());
    o.keepParkedDays = 100000;  // parked in 2023: kept here, to be sent
    EventPipeline p(o, MakeDesktopHttpPoster());
    EXPECT_EQ(p.deviceId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(p.session(), 1);
    ASSERT_TRUE(StepUntilReal([&] { return p.Drained() && p.Parked() == 0; }));
    EXPECT_EQ(collector.AcceptedSeqs(), Seqs(1, 30));
    EXPECT_EQ(collector.AcceptedEvents()[29]["properties"]["num"], 30);
}

}  // namespace

namespace {

// Where the settings send the events: the endpoint, a collector, or (settings of the builds that
// sent SQL to a database) nowhere yet, said once in the log, everything kept queued.
TEST_F(EventPipelineTest, SettingsNameTheReceiverAndDatabaseAddressesAreNoLongerFollowed) {
    using Form = EventPipeline::Options::Form;
    struct Case {
        const char* analytics;
        const char* flag;
        Form form;
        const char* url;
        const char* logged;
    } cases[] = {
        {R"({"uploadTo":"events","eventsUrl":"https://e.example/events"})", "", Form::Events,
         "https://e.example/events", ""},
        {R"({"uploadTo":"collector","collectorUrl":"https://c.example/collect"})", "", Form::Collector,
         "https://c.example/collect", ""},
        {R"({"uploadTo":"clickhouse","clickhouseUrl":"http://db.example:8123/"})", "", Form::Events, "",
         "analytics.uploadTo \"clickhouse\" is no longer supported"},
        {R"({"uploadTo":"clickhouse","clickhouseUrl":"http://db.example:8123/"})",
         "http://127.0.0.1:1/events", Form::Events, "http://127.0.0.1:1/events", ""},
        {R"({"uploadTo":"kafka"})", "", Form::Collector, "", "analytics.uploadTo is \"kafka\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.analytics) + " " + c.flag);
        log_.Clear();
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            std::string(R"({"appVersion":"1","packageId":"p","analytics":)") + c.analytics + "}", "test"));
        AnalyticsServices::InstallDesktop(data_.path(), nullptr, c.flag);
        const auto& o = AnalyticsServices::Pipeline()->options();
        EXPECT_EQ(o.form, c.form);
        EXPECT_EQ(c.form == Form::Events ? o.eventsUrl : o.collectorUrl, c.url);
        if (*c.logged) EXPECT_TRUE(log_.Contains(c.logged));
        if (!*c.logged) EXPECT_FALSE(log_.Contains("analytics.uploadTo"));
        AnalyticsServices::Reset();
    }
}

}  // namespace
