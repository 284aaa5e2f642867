// The servers players meet: Debian's nginx on deploy/nginx, started by shooter-serve. What the
// game and a CDN in front of it rely on: files and ranges as nginx serves them, the caching
// headers, nothing from outside the tree, and the slow mode's rate and delay; and the events
// endpoint's configuration, private and safe from what its options carry.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "engine/net/WebRequest.h"
#include "engine/platform/HttpPost.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ContentServer;
using testing_support::WriteFile;

class NginxConfigTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WriteFile(data_ / "root/shooter/resources/Songs/a.mp3", "0123456789");
        WriteFile(data_ / "root/shooter/resources.ver.txt", "Ver:1|FileCount:1\n");
        WriteFile(data_ / "secret.txt", "no");
    }
    struct Answer {
        long code = 0;
        std::string body;
        std::unique_ptr<engine::WebRequest> request;
        double seconds = 0;
    };
    static Answer Get(const std::string& url, std::vector<std::pair<std::string, std::string>> headers = {}) {
        Answer a;
        a.request = engine::WebRequest::Get(url);
        for (auto& [k, v] : headers) a.request->SetRequestHeader(k, v);
        const auto t0 = std::chrono::steady_clock::now();
        a.request->Send();
        EXPECT_TRUE(testing_support::StepUntilReal([&] { return a.request->isDone(); }));
        a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        a.code = a.request->responseCode();
        a.body = a.request->text();
        return a;
    }
};

TEST_F(NginxConfigTest, ServesTheTreeWithRangesAndTheHeadersACdnNeeds) {
    fs::create_symlink(data_ / "secret.txt", data_ / "root/shooter/resources/Songs/link.mp3");
    ContentServer server(data_ / "root");
    ASSERT_FALSE(server.url().empty()) << "nginx did not come up; see " << server.prefix() / "logs";
    const std::string file = server.url() + "/shooter/resources/Songs/a.mp3";
    const std::string etag = Get(file).request->GetResponseHeader("ETag");
    ASSERT_FALSE(etag.empty());
    struct Case {
        std::string name, url;
        std::vector<std::pair<std::string, std::string>> headers;
        long code;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"whole file", file, {}, 200, "0123456789"},
        {"resume", file, {{"Range", "bytes=3-"}}, 206, "3456789"},
        {"resume of the same file", file, {{"Range", "bytes=3-"}, {"If-Range", etag}}, 206, "3456789"},
        {"resume of a file that changed",
         file,
         {{"Range", "bytes=3-"}, {"If-Range", "\"0-0\""}},
         200,
         "0123456789"},
        {"suffix range", file, {{"Range", "bytes=-4"}}, 206, "6789"},
        {"start past the end", file, {{"Range", "bytes=10-"}}, 416, ""},
        {"empty suffix", file, {{"Range", "bytes=-0"}}, 416, ""},
        {"revalidation", file, {{"If-None-Match", etag}}, 304, ""},
        {"missing file", server.url() + "/shooter/resources/none", {}, 404, ""},
        {"outside the content folder", server.url() + "/secret.txt", {}, 404, ""},
        {"link out of the tree", server.url() + "/shooter/resources/Songs/link.mp3", {}, 403, ""},
        {"NUL in the path", file + "%00.txt", {}, 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = Get(c.url, c.headers);
        EXPECT_EQ(a.code, c.code);
        if (c.code < 300) {
            EXPECT_EQ(a.body, c.body);
        }
        EXPECT_EQ(a.request->GetResponseHeader("Server"), "nginx") << "no version told";
    }

    // A cache keeps a manifest for a minute; a content file it keeps but asks about each time,
    // since a song's bytes may change under its name.
    Answer manifest = Get(server.url() + "/shooter/resources.ver.txt");
    EXPECT_EQ(manifest.request->GetResponseHeader("Cache-Control"), "public, max-age=60");
    Answer song = Get(file);
    EXPECT_EQ(song.request->GetResponseHeader("Cache-Control"), "public, no-cache");
    EXPECT_EQ(song.request->GetResponseHeader("Content-Type"), "audio/mpeg");
    EXPECT_EQ(song.request->GetResponseHeader("Accept-Ranges"), "bytes");
    EXPECT_FALSE(song.request->GetResponseHeader("Last-Modified").empty());
    EXPECT_GE(server.RequestCount("/shooter/resources/Songs/a.mp3"), 9);
}

// The slow mode is nginx too: each answer waits for the delay, then comes at the capped rate,
// and a resume still works through it.
TEST_F(NginxConfigTest, SlowModeDelaysEveryAnswerAndCapsItsRate) {
    const std::string body(128 * 1024, 'x');
    WriteFile(data_ / "root/shooter/resources/Songs/big.mp3", body);
    ContentServer server(data_ / "root", {.rateBytesPerSecond = 32 * 1024, .delayMs = 400});
    ASSERT_FALSE(server.url().empty()) << "nginx did not come up; see " << server.prefix() / "logs";
    Answer small = Get(server.url() + "/shooter/resources/Songs/a.mp3", {{"Range", "bytes=5-"}});
    EXPECT_EQ(small.code, 206);
    EXPECT_EQ(small.body, "56789");
    EXPECT_GE(small.seconds, 0.4);
    Answer big = Get(server.url() + "/shooter/resources/Songs/big.mp3");
    EXPECT_EQ(big.body, body);
    // 128 KB at 32 KB a second: nginx counts whole seconds from the request's start and lets a
    // second's worth go ahead, so no less than 2 s.
    EXPECT_GE(big.seconds, 2.0);
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

// The endpoint's rendered configuration holds the ingest password, so only its owner may read
// it; a store that is down is a 502, which the game retries. Values that would end their
// directive (and so could add others) are refused before anything is written or started.
TEST(EventsEndpointConfigTest, PasswordStaysPrivateAndUnsafeValuesAreRefused) {
    testing_support::TempDir dir;
    // In front of port 1, where nothing listens.
    testing_support::EventsEndpoint endpoint(1, "s3cret-key_1.0~", 0);
    ASSERT_FALSE(endpoint.url().empty()) << endpoint.Output();
    const fs::path conf = endpoint.prefix() / "conf";
    EXPECT_EQ(fs::status(conf).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(fs::status(conf / "sites/events.conf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(testing_support::ReadFile(conf / "sites/events.conf").find("X-ClickHouse-Key s3cret-key_1.0~;"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(conf / "sites/content.conf")) << "no tree, no content server";
    engine::platform::HttpRequest req{"POST", endpoint.url(), "{}\n", {}, 10};
    auto t = engine::platform::HttpTransfer::Start(req);
    t->Wait();
    EXPECT_EQ(t->response().status, 502);

    const std::string serve = (testing_support::BuildDir() / "bin/shooter-serve").string();
    struct Case {
        std::string name, key;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"a password that ends the directive", "k; return 200", {}},
        {"a password with a space", "k k", {}},
        {"a store that is not host:port", "k", {"--events-store", "127.0.0.1:1; deny all"}},
        {"a rate nginx does not know", "k", {"--events-rate", "fast"}},
        {"a body bound with more after it", "k", {"--events-max-body", "1m; client_max_body_size 0"}},
        {"an endpoint alone without a prefix", "k", {"--prefix", ""}},
        {"an endpoint without a password", "", {"--events-key-file", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path prefix = dir / c.name;
        testing_support::WriteFile(dir / "key", c.key + "\n");
        std::map<std::string, std::string> flags = {{"--events-store", "127.0.0.1:1"},
                                                    {"--events-key-file", (dir / "key").string()},
                                                    {"--prefix", prefix.string()},
                                                    {"--events-url-file", (dir / "url").string()}};
        for (size_t i = 0; i + 1 < c.args.size(); i += 2) flags[c.args[i]] = c.args[i + 1];
        std::vector<std::string> args = {serve};
        for (const auto& [k, v] : flags)
            if (!v.empty()) args.insert(args.end(), {k, v});
        EXPECT_NE(RunProgram(args, {.err = dir / "err"}, 60), 0);
        EXPECT_FALSE(fs::exists(prefix / "conf")) << "nothing rendered";
        EXPECT_FALSE(fs::exists(dir / "url"));
    }
}

}  // namespace
