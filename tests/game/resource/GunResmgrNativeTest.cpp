// The request queue, deliveries and downloads of the content core against nginx on the repo's
// configuration; the fault server only where a case needs a fault nginx will not make (its
// comment names it).
#include "game/resource/GunResmgrNative.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "game/resource/DownTask.h"
#include "game/resource/DownloadTaskHandler.h"
#include "tests/game/resource/ContentFixture.h"

namespace {

using content_test::ContentTest;
using testing_support::HttpServer;
using testing_support::ReadFile;

// Drives the content core frame by frame against a local HTTP server and checks what reaches the
// callbacks, the cache, the log and the server. Work enters through Load, the typed loads, the
// cache reads or Download, and Frame or FramesUntil moves it on by stepping the engine and then
// the core's Update. Tests that use Download first put files on the server and call InitLocal,
// which builds the local manifest from the packaged tree. Faults set on the server hold or cut
// answers, so that queueing, retries and resumed downloads can be seen.
struct Delivery {
    std::string tag, error, body;
    int frame;
};

class GunResmgrNativeTest : public ContentTest {
protected:
    // The base SetUp has to come first, as it sets packaged_ and creates that directory. The tree
    // holds one small file in each of the two groups InitLocal asks for.
    void SetUp() override {
        ContentTest::SetUp();
        WriteTree(packaged_, 1,
                  {{"config_100", {{"Tables/t", "table"}}}, {"resources", {{"Songs/p.mp3", "packaged"}}}});
    }
    // The callback keeps a reference to `out`, so the vector must outlive the request. Error and
    // text are copied during the call, so later checks do not touch the request.
    DownTask::OnLoad Recorder(std::vector<Delivery>& out) {
        return [&out](engine::WebRequest* r, const std::string& tag) {
            out.push_back({tag, r->error(), r->text(), engine::Time::frameCount()});
        };
    }
    // Makes text in which misplaced bytes show. The i / 13 term stretches the repeat from 26 bytes
    // to 169, and the cuts at 1000 and 3000 are not multiples of it, so a resumed part that
    // wrongly began at byte 0 would not match. For example, i = 13 gives (91 + 1) % 26 = 14, the
    // letter 'o'.
    std::string Body(size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
        return s;
    }
};

// Every answer of the slow nginx waits 1.5 s, so the first five are still running when the
// frame ends, and the last two can start only once those are done: about 3 s in all, where seven
// at once would take 1.5 s (nginx's timers may end a wait a little early).
TEST_F(GunResmgrNativeTest, SevenRequestsRunFiveAtATimeAndArriveOnePerFrame) {
    for (int i = 0; i < 7; ++i) ServeFile("/shooter/f" + std::to_string(i), "body" + std::to_string(i));
    auto& slow = Slow(0, 1500);
    std::vector<Delivery> got;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 7; ++i)
        Core().Load(slow.url() + "/shooter/f" + std::to_string(i), "f", "t" + std::to_string(i),
                    Recorder(got), nullptr, false);
    Frame();
    EXPECT_EQ(Core().runnerCount(), 5);
    EXPECT_EQ(Core().taskCount(), 2);
    EXPECT_EQ(Core().ToString(), "[GunResmgrNative loading status] running:5 - task:7 - frametask:0");
    ASSERT_TRUE(FramesUntil([&] { return got.size() == 7; }));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(slow.RequestCount("/shooter/f" + std::to_string(i), 1), 1);
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LT(got[i - 1].frame, got[i].frame) << "two deliveries in one frame";
    std::set<std::string> tags;
    for (const auto& d : got) tags.insert(d.tag + "=" + d.body);
    EXPECT_TRUE(tags.count("t6=body6"));
    EXPECT_EQ(Core().taskState.ToString(), "7/7");
}

TEST_F(GunResmgrNativeTest, SameUrlTwiceIsOneRequestAndOnlyTheLaterCallerHears) {
    ServeFile("/shooter/a", "A");
    std::vector<Delivery> first, second;
    Core().Load(Base() + "/shooter/a", "a", "one", Recorder(first), nullptr, false);
    Core().Load(Base() + "/shooter/a", "a", "two", Recorder(second), nullptr, false);
    ASSERT_TRUE(FramesUntil([&] { return !second.empty(); }));
    Frame();
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].body, "A");
    EXPECT_EQ(nginx_->RequestCount("/shooter/a", 1), 1);
}

TEST_F(GunResmgrNativeTest, AFailedRequestIsStillAnsweredOnceAndFinishFiresOnce) {
    std::vector<Delivery> got;
    int finished = 0;
    Core().Load(Base() + "/shooter/missing", "m", "m", Recorder(got), nullptr, false);
    Core().WaitForTaskFinish([&] { ++finished; });
    ASSERT_TRUE(FramesUntil([&] { return !got.empty(); }));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Core().taskFinished);
}

// Unpaced frames (as headless runs step them) and a time scale of 0 (an ad pausing the game)
// change nothing: the three attempts take their wall time. Fault server: a stall on the file
// alone, its manifest answered at once (nginx's delay holds every answer alike).
TEST_F(GunResmgrNativeTest, StallWatchdogTriesThreeTimesInWallTimeThenGivesUp) {
    QuickWatchdogs();
    const std::string path = "/shooter/resources/x";
    Serve("resources", "x", "x");
    faults_.SetFault(path, HttpServer::Fault::Stall);
    InitLocal(faults_.BaseUrl());
    engine::Time::SetTimeScale(0);
    std::optional<std::string> error;
    bool answered = false;
    const auto t0 = std::chrono::steady_clock::now();
    Core().Download(
        "resources", "x",
        [&](GunResInfo*, const std::optional<std::string>& e) { answered = true, error = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return answered; }));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    engine::Time::SetTimeScale(1);
    EXPECT_GE(took, 3 * 1.0);
    EXPECT_EQ(faults_.RequestCount(path), 3);
    EXPECT_TRUE(log_.Contains("(GunGameLog)=> 下载超过三次结束 resources/x : 0"));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "timed out: no answer within 1 s: " + faults_.BaseUrl() + path);
    EXPECT_TRUE(log_.Contains("(Res) download failed, " + *error));
    faults_.ReleaseStalls();
}

// Bytes stop flowing midway: the attempt ends after the stall time and the rest is asked for
// with a Range, in the same load. Fault server: 3000 bytes, then silence on an open connection,
// once.
TEST_F(GunResmgrNativeTest, StallAfterTheFirstBytesResumesWithARange) {
    QuickWatchdogs();
    const std::string body = Body(50000);
    const std::string path = "/shooter/resources/Songs/s.mp3";
    Serve("resources", "Songs/s.mp3", body);
    faults_.SetFault(path, HttpServer::Fault::StallMidBody, 3000, 1);
    InitLocal(faults_.BaseUrl());
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "Songs/s.mp3", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    faults_.ReleaseStalls();
    EXPECT_FALSE(result->has_value()) << result->value_or("");
    EXPECT_EQ(ReadFile(Cache() / "resources/Songs/s.mp3"), body);
    EXPECT_EQ(faults_.Requests().back().range, "bytes=3000-");
    EXPECT_TRUE(log_.Contains("(Res) download stalled, resuming: " + faults_.BaseUrl() + path));
}

// Fault server: the connection closed after 1000 bytes of the announced length, once.
TEST_F(GunResmgrNativeTest, DroppedConnectionResumesWithARangeAndConcatenates) {
    const std::string body = Body(50000);
    Serve("resources", "Songs/s.mp3", body);
    faults_.SetFault("/shooter/resources/Songs/s.mp3", HttpServer::Fault::DropMidBody, 1000, 1);
    InitLocal(faults_.BaseUrl());
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "Songs/s.mp3", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << result->value_or("");
    const auto file = Cache() / "resources/Songs/s.mp3";
    EXPECT_EQ(faults_.Requests().back().range, "bytes=1000-");
    EXPECT_EQ(ReadFile(file), body);
    EXPECT_TRUE(
        log_.Contains("(GunGameLog)=> 下载完成 " + faults_.BaseUrl() + "/shooter/resources/Songs/s.mp3 : 1"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".temp"));
    GunResInfo* info = Core().GetResInfo("resources", "Songs/s.mp3");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state, ResState_UseDownloaded);
    EXPECT_EQ(info->size, 50000);
    EXPECT_EQ(info->hash, engine::Sha1Base64(body));
    // The download is on record at once (the writer lands it off the frame), so the next run
    // reads it from the cache.
    FileUtility::FlushBackgroundWrites();
    EXPECT_NE(ReadFile(Cache() / "resources.ver.txt").find("Songs/s.mp3|" + info->hash + "|50000|2\n"),
              std::string::npos);
}

// A file of several write blocks goes through the hashing and writing threads; cut midway, the
// resumed part is hashed after what the first part left on disk. Fault server: the connection
// closed within the second block, once.
TEST_F(GunResmgrNativeTest, FileOfManyBlocksArrivesWholeAndVerifiedAcrossACut) {
    const std::string body = Body(3 * DownloadTaskHandler::kWriteBlock + 12345);
    Serve("resources", "Songs/big.mp3", body);
    faults_.SetFault("/shooter/resources/Songs/big.mp3", HttpServer::Fault::DropMidBody,
                     DownloadTaskHandler::kWriteBlock + 777, 1);
    InitLocal(faults_.BaseUrl());
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "Songs/big.mp3", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << result->value_or("");
    EXPECT_EQ(faults_.Requests().back().range,
              "bytes=" + std::to_string(DownloadTaskHandler::kWriteBlock + 777) + "-");
    EXPECT_TRUE(ReadFile(Cache() / "resources/Songs/big.mp3") == body);
    EXPECT_EQ(Core().GetResInfo("resources", "Songs/big.mp3")->hash, engine::Sha1Base64(body));
}

// A partial file longer than the server's (the file shrank on the server) is no partial of it:
// it is dropped before anything is asked, and the download starts from byte 0.
TEST_F(GunResmgrNativeTest, PartialFileLongerThanTheServersStartsOverFromZero) {
    const std::string body = Body(3000);
    const std::string url = "/shooter/resources/Songs/shrunk.mp3";
    Serve("resources", "Songs/shrunk.mp3", body);
    const auto file = Cache() / "resources/Songs/shrunk.mp3";
    testing_support::WriteFile(file.string() + ".temp", Body(4000));
    InitLocal();
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "Songs/shrunk.mp3", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << result->value_or("");
    EXPECT_EQ(ReadFile(file), body);
    // One request, answered with the whole file.
    const auto asked = nginx_->Requests(url, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].bytes, 3000);
}

// The server's manifest is asked once per run, and only when a file is needed from the server.
TEST_F(GunResmgrNativeTest, ServerManifestIsFetchedOnceWhenFirstNeeded) {
    Serve("resources", "a", "A");
    Serve("resources", "b", "BB");
    InitLocal();
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources.ver.txt"), 0);
    int done = 0;
    for (const char* name : {"a", "b"})
        Core().Download(
            "resources", name, [&](GunResInfo*, const auto& e) { done += !e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return done == 2; }));
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources/b", 1), 1);
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources.ver.txt", 1), 1);
    // A file the server's manifest does not list is never fetched.
    ServeFile("/shooter/resources/c", "C");
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "c", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, "not in the server's manifest: " + Base() + "/shooter/resources/c");
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources/c"), 0);
}

TEST_F(GunResmgrNativeTest, TypedLoadsOutsideTheManifestAnswerEmptyAndFetchNothing) {
    InitLocal();
    bool textAnswered = false, bytesAnswered = false;
    std::optional<std::string> bytesError;
    // No frame is stepped before the checks below, so these callbacks must run inside the call
    // itself. A null pointer stands for no content.
    Core().LoadAssetTextAsync(
        "nogroup", "a.txt", "t", [&](const std::string* t, const std::string&) { textAnswered = !t; },
        nullptr);
    Core().LoadAssetByteAsync(
        "nogroup", "a.bin", "t",
        [&](const std::vector<uint8_t>* d, const std::string&, const auto& e) {
            bytesAnswered = !d;
            bytesError = e;
        },
        nullptr);
    EXPECT_TRUE(textAnswered);
    EXPECT_TRUE(bytesAnswered);
    EXPECT_EQ(bytesError.value_or(""), "不在本地Group中");
    // Nothing was queued or started, so no request can follow later.
    EXPECT_EQ(Core().taskCount() + Core().runnerCount(), 0);
}

TEST_F(GunResmgrNativeTest, TypedLoadOfAFileAtHandReportsFullProgressAtOnce) {
    InitLocal();
    // Wraps each typed load in one function type, since their result callbacks take different
    // arguments and could not share a table otherwise.
    struct Case {
        const char* kind;
        std::function<void(GunResmgrNative::OnProgress)> load;
    };
    const std::vector<Case> cases = {
        {"text",
         [&](auto p) {
             Core().LoadAssetTextAsync(
                 "resources", "Songs/p.mp3", "", [](auto, auto&) {}, p);
         }},
        {"bytes",
         [&](auto p) {
             Core().LoadAssetByteAsync(
                 "config_100", "Tables/t", "", [](auto, auto&, auto&) {}, p);
         }},
        {"audio",
         [&](auto p) {
             Core().LoadAssetAudioAsync(
                 "resources", "Songs/p.mp3", "", [](auto, auto&, auto&) {}, p);
         }},
    };
    for (const auto& c : cases) {
        std::vector<float> seen;
        // The vector is checked right after the call with no frame between, so the single 1.0 has
        // to be reported before the load returns.
        c.load([&](float v) { seen.push_back(v); });
        EXPECT_EQ(seen, std::vector<float>{1.f}) << c.kind;
    }
}

TEST_F(GunResmgrNativeTest, CacheReadsOnTheFrameLoopFinishOnePerFrame) {
    testing_support::WriteFile(Cache() / "resources/a", "AA");
    std::vector<Delivery> got;
    // Null bytes mean the file was not in the cache; the frame number is kept to show that the
    // reads were spread out.
    auto recorder = [&](const std::vector<uint8_t>* bytes, const std::string& tag) {
        got.push_back({tag, bytes ? "" : "missing", bytes ? std::string(bytes->begin(), bytes->end()) : "",
                       engine::Time::frameCount()});
    };
    Core().LoadBytesFromCache("resources/a", "one", recorder);
    Core().LoadBytesFromCache("resources/none", "two", recorder);
    // Both reads count as tasks as soon as they are asked for, before any frame runs.
    EXPECT_EQ(Core().taskState.taskcount, 2);
    // Two reads need two frames; the missing file uses up a frame of its own just like the one
    // that is found.
    Frame();
    Frame();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body, "AA");
    EXPECT_EQ(got[1].error, "missing");
    EXPECT_LT(got[0].frame, got[1].frame);
    EXPECT_EQ(Core().taskState.ToString(), "2/2");
    EXPECT_TRUE(log_.Contains("FrameTaskBytes Update: resources/a"));
}

// Every answer of the slow nginx waits 2 s, so all five are still running when the queue is
// cleared.
TEST_F(GunResmgrNativeTest, ClearTaskDropsTheQueueAndRunningDownloadsOnly) {
    ServeFile("/shooter/read", "R");
    const std::string base = Slow(0, 2000).url() + "/shooter/";
    std::vector<Delivery> got;
    Core().Load(base + "read", "r", "read", Recorder(got), nullptr, false);
    for (int i = 0; i < 4; ++i)
        Core().Load(base + "d" + std::to_string(i), "d", "down", Recorder(got), nullptr, true);
    for (int i = 0; i < 3; ++i)
        Core().Load(base + "q" + std::to_string(i), "q", "queued", Recorder(got), nullptr, false);
    Frame();
    ASSERT_EQ(Core().runnerCount(), 5);
    Core().ClearTask("");
    EXPECT_EQ(Core().taskCount(), 0);
    EXPECT_EQ(Core().runnerCount(), 1);
    EXPECT_EQ(Core().taskList.size(), 1u);
    EXPECT_EQ(Core().taskList.count(base + "read"), 1u);
    ASSERT_TRUE(FramesUntil([&] { return !got.empty(); }));
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, "read");
    EXPECT_EQ(got[0].body, "R");
}

TEST_F(GunResmgrNativeTest, FilesWaitingForAnUpdateSkipThumbnailsAndMissingGroupsWarn) {
    InitLocal();
    VerInfo* res = Core().GetVerInfo("resources");
    // Of these three entries only the first should be returned; the other two differ in folder and
    // letter case, so the thumbnail check has to ignore both.
    for (const char* name : {"Songs/new.mp3", "Images/Thumbs.db", "thumbs.db"}) {
        auto info = std::make_shared<GunResInfo>("resources", name, "h", 1);
        info->needupdate = true;
        res->listfiles.Add(info);
    }
    // The unknown group adds no files and does not spoil the result for the known one.
    const auto need = Core().GetNeedDownloadRes({"resources", "nogroup"});
    ASSERT_EQ(need.size(), 1u);
    EXPECT_EQ(need[0]->name, "Songs/new.mp3");
    EXPECT_TRUE(log_.Contains("指定的Group:nogroup 不存在于版本库中"));
}

TEST_F(GunResmgrNativeTest, ProgressListenerAddedTwiceIsCalledOnce) {
    // Used on its own without the core or a server; both callbacks may be null, as only progress
    // is driven here.
    DownTask t("u", "p", "t", false, nullptr, nullptr);
    int calls = 0;
    // Both calls below pass the same shared pointer, and that shared identity is what marks the
    // second as a repeat.
    auto listener = std::make_shared<const DownTask::ProgressFn>([&](float) { ++calls; });
    t.AddProgressListener(listener);
    t.AddProgressListener(listener);
    t.OnProgress(0.5f);
    EXPECT_EQ(calls, 1);
    // The value is also stored on the task, not just passed to listeners.
    EXPECT_FLOAT_EQ(t.progress, 0.5f);
}

}  // namespace
