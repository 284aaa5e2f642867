/*
 * Runs WebRequest against a test HTTP server and local files, and checks how each transfer ends:
 * body, headers, status, error text and kind of failure. A request is created, given its headers,
 * body bound or handler, and then sent; frames are stepped until isDone, and the outcome is read
 * after that. The handler classes stand in for receivers, taking the headers, the chunks and the
 * completion while the transfer runs. The last test pins down the rule behind the waiting: a
 * finished transfer shows as done once a frame has run.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/Harness.h"
#include "tests/support/HttpServer.h"

namespace {

using testing_support::HttpServer;

class WebRequestTest : public testing_support::EngineTest {
protected:
    // Sends a GET and steps frames until it is done, so callers can read the outcome straight
    // away. An empty range sends no Range header. Tests that need a handler, a body bound or an
    // abort build their request themselves, since those steps come before or during the transfer.
    std::unique_ptr<engine::WebRequest> Fetch(const std::string& url, const std::string& range = "") {
        auto r = engine::WebRequest::Get(url);
        if (!range.empty()) r->SetRequestHeader("Range", range);
        r->Send();
        // EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function that
        // returns a value; after a timeout the caller still gets the unfinished request.
        EXPECT_TRUE(testing_support::StepUntilReal([&] { return r->isDone(); }));
        return r;
    }
    HttpServer server_;
};

TEST_F(WebRequestTest, GetsBodyHeadersAndRanges) {
    server_.SetFile("/a.bin", "0123456789");
    auto whole = Fetch(server_.BaseUrl() + "/a.bin");
    EXPECT_EQ(whole->responseCode(), 200);
    EXPECT_EQ(whole->text(), "0123456789");
    EXPECT_EQ(whole->error(), "");
    // Asked for in lower case: the lookup must work whatever case the server writes the name in.
    EXPECT_EQ(whole->GetResponseHeader("content-length"), "10");
    EXPECT_FLOAT_EQ(whole->downloadProgress(), 1.f);

    // Offsets count from 0, so "bytes=4-" on these ten bytes is offsets 4 to 9: six bytes,
    // "456789".
    auto tail = Fetch(server_.BaseUrl() + "/a.bin", "bytes=4-");
    EXPECT_EQ(tail->responseCode(), 206);
    EXPECT_EQ(tail->text(), "456789");
    EXPECT_EQ(server_.Requests().back().range, "bytes=4-");
}

TEST_F(WebRequestTest, StatusFourHundredAndUpIsAnHttpError) {
    server_.SetFile("/a.bin", "0123456789");
    struct Case {
        std::string path, range;
        long code;
        std::string error;
    };
    // The last byte of the ten is at offset 9, so a range starting at 10 holds nothing and gets
    // 416.
    for (const auto& c : std::vector<Case>{{"/a.bin", "bytes=10-", 416, "HTTP/1.1 416 Range Not Satisfiable"},
                                           {"/missing", "", 404, "HTTP/1.1 404 Not Found"}}) {
        auto r = Fetch(server_.BaseUrl() + c.path, c.range);
        EXPECT_EQ(r->responseCode(), c.code);
        EXPECT_TRUE(r->isHttpError());
        EXPECT_EQ(r->error(), c.error);
    }
    server_.SetFault("/a.bin", HttpServer::Fault::ServerError);
    auto r = Fetch(server_.BaseUrl() + "/a.bin");
    // rfind with position 0 matches at the very start or not at all, which makes this a prefix
    // check; the reason phrase after the code is left open.
    EXPECT_EQ(r->error().rfind("HTTP/1.1 500", 0), 0u) << r->error();
}

TEST_F(WebRequestTest, DroppedConnectionIsANetworkError) {
    server_.SetFile("/big", std::string(100000, 'x'));
    server_.SetFault("/big", HttpServer::Fault::DropMidBody, 1000);
    auto r = Fetch(server_.BaseUrl() + "/big");
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_FALSE(r->error().empty());
}

// A bound on the body is kept as the bytes arrive: a length over it is refused before any body
// byte is taken, a body without one is cut at the first chunk past it, and one within it is whole.
TEST_F(WebRequestTest, BodyPastItsBoundIsRefusedAsItArrives) {
    constexpr uint64_t kBound = 1 << 20;
    // Exactly the bound, 1048576 bytes: the limit is inclusive, and one more byte would be too
    // many.
    server_.SetFile("/fits", std::string(kBound, 'f'));
    // The cast comes before the shift because 10 << 30 does not fit a 32-bit int; the result is
    // the 10737418240 in the expected message.
    server_.SetFault("/claims", HttpServer::Fault::HugeBody, size_t(10) << 30);
    server_.SetFault("/endless", HttpServer::Fault::Endless);
    struct Case {
        std::string path;
        engine::NetFailure failure;
        std::string error;
        // Most bytes the request may count or hold at the end; 0 means the refusal came from the
        // announced length alone.
        uint64_t maxReceived;
    };
    for (const Case& c : std::vector<Case>{{"/fits", engine::NetFailure::None, "", kBound},
                                           {"/claims", engine::NetFailure::TooLarge,
                                            "10737418240 bytes announced, over the 1048576 allowed", 0},
                                           {"/endless", engine::NetFailure::TooLarge,
                                            "more bytes sent, over the 1048576 allowed", kBound}}) {
        SCOPED_TRACE(c.path);
        auto r = engine::WebRequest::Get(server_.BaseUrl() + c.path);
        r->SetMaxBodyBytes(kBound);
        r->Send();
        ASSERT_TRUE(testing_support::StepUntilReal([&] { return r->isDone(); }));
        EXPECT_EQ(r->failure(), c.failure);
        EXPECT_EQ(r->error(), c.error);
        // Both the counter and the buffer are checked, so the chunk that crosses the bound may be
        // neither counted nor kept.
        EXPECT_LE(r->downloadedBytes(), c.maxReceived);
        EXPECT_LE(r->data().size(), c.maxReceived);
    }
}

TEST_F(WebRequestTest, ReadsLocalFilesAndReportsMissingOnes) {
    testing_support::WriteFile(data_ / "x.txt", "local");
    auto r = Fetch("file://" + (data_ / "x.txt").string());
    EXPECT_EQ(r->text(), "local");
    EXPECT_TRUE(r->error().empty());
    auto missing = Fetch("file://" + (data_ / "nope.txt").string());
    EXPECT_TRUE(missing->isNetworkError());
    EXPECT_FALSE(missing->endedByAbort()) << "the transport failed; nobody aborted it";
}

TEST_F(WebRequestTest, AbortEndsAStalledRequestAtOnce) {
    server_.SetFile("/s", "abc");
    server_.SetFault("/s", HttpServer::Fault::Stall);
    auto r = engine::WebRequest::Get(server_.BaseUrl() + "/s");
    r->Send();
    testing_support::StepFrames(3);
    EXPECT_FALSE(r->isDone());
    r->Abort();
    // No frame is stepped between Abort and this check: an abort takes effect within the call,
    // unlike a normal finish, which waits for a frame.
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_TRUE(r->endedByAbort());
    server_.ReleaseStalls();
}

// Streams into a handler and records which thread saw what, the way the resumable receiver does.
class CountingHandler : public engine::DownloadHandler {
public:
    void OnHeaders(long code, int64_t len) override { code_ = code, length_ = len; }
    bool OnData(std::span<const uint8_t> chunk) override {
        bytes_ += chunk.size();
        return true;
    }
    void OnComplete(bool ok) override { ok_ = ok; }
    const std::vector<uint8_t>& Data() const override { return empty_; }
    long code_ = 0;
    // No real length is negative, so a match with the expected size proves that OnHeaders ran.
    int64_t length_ = -2;
    std::atomic<size_t> bytes_{0};
    bool ok_ = false;
    std::vector<uint8_t> empty_;
};

TEST_F(WebRequestTest, StreamingHandlerSeesHeadersEveryByteAndCompletion) {
    server_.SetFile("/big", std::string(3 << 20, 'y'));
    auto r = engine::WebRequest::Get(server_.BaseUrl() + "/big");
    auto h = std::make_unique<CountingHandler>();
    // The request takes ownership below, so this pointer is kept for reading the counts and must
    // not be used once r is gone.
    auto* handler = h.get();
    r->SetDownloadHandler(std::move(h));
    r->Send();
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return r->isDone(); }));
    EXPECT_EQ(handler->code_, 200);
    EXPECT_EQ(handler->length_, 3 << 20);
    EXPECT_EQ(handler->bytes_, static_cast<size_t>(3 << 20));
    EXPECT_TRUE(handler->ok_);
    EXPECT_EQ(r->downloadedBytes(), static_cast<uint64_t>(3 << 20));
}

// A receiver that writes into a file refuses an error page; the request must still name the
// status, which is how a refused resume is told apart from a cut connection.
class RefusingHandler : public engine::DownloadHandler {
public:
    void OnHeaders(long code, int64_t) override { code_ = code; }
    // False refuses the chunk. This relies on OnHeaders having come first: with code_ still 0 an
    // error page would be accepted.
    bool OnData(std::span<const uint8_t>) override { return code_ < 400; }
    const std::vector<uint8_t>& Data() const override { return empty_; }
    long code_ = 0;
    std::vector<uint8_t> empty_;
};

TEST_F(WebRequestTest, ErrorPageRefusedByTheHandlerStillReadsAsItsStatus) {
    server_.SetFile("/a.bin", "0123456789");
    struct Case {
        std::string path, range;
        HttpServer::Fault fault;
        long code;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"/a.bin", "bytes=10-", HttpServer::Fault::None, 416, "HTTP/1.1 416 Range Not Satisfiable"},
             {"/a.bin", "", HttpServer::Fault::ServerError, 500, "HTTP/1.1 500 Internal Server Error"},
             {"/nothing", "", HttpServer::Fault::None, 404, "HTTP/1.1 404 Not Found"}}) {
        SCOPED_TRACE(c.error);
        // The cases share one server, so a fault set for one must not reach the next, whatever
        // their order.
        server_.ClearFaults();
        if (c.fault != HttpServer::Fault::None) server_.SetFault(c.path, c.fault);
        auto r = engine::WebRequest::Get(server_.BaseUrl() + c.path);
        if (!c.range.empty()) r->SetRequestHeader("Range", c.range);
        r->SetDownloadHandler(std::make_unique<RefusingHandler>());
        r->Send();
        ASSERT_TRUE(testing_support::StepUntilReal([&] { return r->isDone(); }));
        EXPECT_TRUE(r->isHttpError());
        // The refusal cuts the transfer short on the receiving side, which could pass for a broken
        // connection; the status has to win.
        EXPECT_FALSE(r->isNetworkError());
        EXPECT_EQ(r->failure(), engine::NetFailure::HttpStatus);
        EXPECT_EQ(r->responseCode(), c.code) << "the kind and code tell the failure apart, not the words";
        EXPECT_EQ(r->error(), c.error);
    }
}

TEST_F(WebRequestTest, FinishedTransfersBecomeDoneOnlyInAFrame) {
    // Tells when the network thread is through with the transfer.
    struct Watched : engine::BufferDownloadHandler {
        // Atomic because the network thread sets it while the test thread polls it.
        std::atomic<bool> complete{false};
        void OnComplete(bool) override { complete = true; }
    };
    server_.SetFile("/a", "abc");
    auto r = engine::WebRequest::Get(server_.BaseUrl() + "/a");
    auto handler = std::make_unique<Watched>();
    Watched* watched = handler.get();
    r->SetDownloadHandler(std::move(handler));
    r->Send();
    // However long ago the transfer finished in real time, the frame decides when it is seen.
    ASSERT_TRUE(testing_support::WaitUntilReal([&] { return watched->complete.load(); }));
    EXPECT_FALSE(r->isDone());
    testing_support::StepFrames(1);
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->text(), "abc");
}

}  // namespace
